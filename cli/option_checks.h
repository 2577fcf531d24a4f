#pragma once
// Checks of option values that CLI11 does not make: a number must be finite
// and within its range, read without the locale.
#include <functional>
#include <string>

namespace zembra_cli {

// A finite decimal number from low to high ("2", "+0.5", "1e1"); the empty
// text when the option's text is one, else why not.
std::function<std::string(std::string&)> FiniteWithin(double low, double high);

}  // namespace zembra_cli
