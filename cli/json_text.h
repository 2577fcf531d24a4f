#pragma once
// JSON text for the commands' --json output.
#include <string>

namespace zembra_cli {

// A UTF-8 text as a JSON string, quotes included; control characters are
// escaped.
std::string JsonString(const std::string& utf8);

}  // namespace zembra_cli
