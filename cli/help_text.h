#pragma once
// The help as a console of 80 columns shows it: every line that is longer
// is broken at spaces, its continuation indented under the line's text
// (the description column of an option's line).
#include <functional>
#include <string>
#include <string_view>

namespace zembra_cli {

std::string WrapHelp(std::string_view help, std::size_t width = 80);

}  // namespace zembra_cli

namespace zembra_cli {

// A check for a numeric option: a finite decimal number from low to high,
// read without the locale; the empty text when it is one, else why not.
std::function<std::string(std::string&)> FiniteWithin(double low, double high);

}  // namespace zembra_cli
