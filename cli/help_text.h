#pragma once
// The help as a console of 80 columns shows it: every line that is longer
// is broken at spaces, its continuation indented under the line's text
// (the description column of an option's line).
#include <string>
#include <string_view>

namespace zembra_cli {

std::string WrapHelp(std::string_view help, std::size_t width = 80);

}  // namespace zembra_cli
