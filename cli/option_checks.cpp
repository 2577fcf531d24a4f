/*
 * Makes a check for numeric option values. The returned closure reads the text with from_chars,
 * which does not use the locale. It accepts the text only when all of it is one finite number from
 * low to high, returning the empty string. Otherwise it returns the reason.
 */
#include "cli/option_checks.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "os/std_compat.h"

namespace zembra_cli {
namespace {

std::string Text(double value) {
  char buffer[32];
  return std::string(buffer, compat::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

std::function<std::string(std::string&)> FiniteWithin(double low, double high) {
  return [low, high](std::string& text) -> std::string {
    std::string_view number(text);
    if (number.starts_with('+')) number.remove_prefix(1);  // from_chars takes no '+'
    double value = 0;
    const char* end = number.data() + number.size();
    const auto read = compat::from_chars(number.data(), end, value);
    // The ptr == end test rejects trailing text such as "2x". The isfinite test rejects "inf" and
    // "nan", which from_chars reads.
    if (read.ec == std::errc() && read.ptr == end && std::isfinite(value) && value >= low &&
        value <= high)
      return {};
    return "a number from " + Text(low) + " to " + Text(high) + ", not '" + text + "'";
  };
}

}  // namespace zembra_cli
