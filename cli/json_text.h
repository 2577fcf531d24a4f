#pragma once
// JSON text for the commands' --json output.
#include <string>
#include <string_view>

namespace zembra_cli {

// A UTF-8 text as a JSON string, quotes included; control characters are
// escaped.
std::string JsonString(const std::string& utf8);

// A narrow text (a path, a name, a message) as a JSON string, in UTF-8 fit
// for a terminal (platform::DisplayUtf8).
std::string JsonNarrow(std::string_view narrow);

}  // namespace zembra_cli
