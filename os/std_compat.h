#pragma once
// The parts of the C++20 library that the browser build's libc++ (LLVM 13,
// Debian's emscripten) lacks: the floating-point from_chars and to_chars
// and make_unique_for_overwrite. Where the library has them, these are the
// library's own; elsewhere the same results from the C library (strtod and
// snprintf in the "C" locale, which the browser build never leaves; both
// round correctly there).
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <version>

namespace compat {

#if defined(__cpp_lib_smart_ptr_for_overwrite)
using std::make_unique_for_overwrite;
#else
template <typename T>
std::unique_ptr<T> make_unique_for_overwrite(std::size_t n) {
  return std::unique_ptr<T>(new std::remove_extent_t<T>[n]);
}
#endif

// The floating-point conversions through the C library, compiled everywhere
// so the tests can hold them to the library's own.
namespace c_library {

namespace detail {
// The length of the number from_chars reads at [first, last) in format fmt,
// 0 when there is none.
inline std::size_t NumberLength(const char* first, const char* last, std::chars_format fmt) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const auto word = [&](const char* p, const char* w) {
    for (; *w != '\0'; ++p, ++w) {
      if (p == last || lower(*p) != *w) return false;
    }
    return true;
  };
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (word(p, "infinity")) return static_cast<std::size_t>(p + 8 - first);
  if (word(p, "inf")) return static_cast<std::size_t>(p + 3 - first);
  if (word(p, "nan")) {
    p += 3;
    const char* q = p;
    if (q != last && *q == '(') {
      for (++q; q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_');) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    return static_cast<std::size_t>(p - first);
  }
  const bool hex = fmt == std::chars_format::hex;
  const auto digit = [hex](char c) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  };
  std::size_t digits = 0;
  for (; p != last && digit(*p); ++p) ++digits;
  if (p != last && *p == '.') {
    const char* point = p;
    for (++p; p != last && digit(*p); ++p) ++digits;
    if (digits == 0) p = point;
  }
  if (digits == 0) return 0;
  const char mark = hex ? 'p' : 'e';
  bool exponent = false;
  if (p != last && lower(*p) == mark && fmt != std::chars_format::fixed) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    const char* digitsAt = q;
    while (q != last && *q >= '0' && *q <= '9') ++q;
    exponent = q != digitsAt;
    if (exponent) p = q;
  }
  if (fmt == std::chars_format::scientific && !exponent) return 0;
  return static_cast<std::size_t>(p - first);
}
}  // namespace detail

// As std::from_chars: no leading space or '+', hex without "0x", and a
// result out of range leaves value as it was.
inline std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                         std::chars_format fmt = std::chars_format::general) {
  const std::size_t n = detail::NumberLength(first, last, fmt);
  if (n == 0) return {first, std::errc::invalid_argument};
  // strtod reads hex digits after "0x" only (and "inf" and "nan" without).
  const char* digits = *first == '-' ? first + 1 : first;
  const bool hex = fmt == std::chars_format::hex &&
                   (*digits == '.' || std::isxdigit(static_cast<unsigned char>(*digits)));
  std::string text = hex ? (digits == first ? "0x" : "-0x") : "";
  text.append(hex ? digits : first, first + n);
  errno = 0;
  const double read = std::strtod(text.c_str(), nullptr);
  // strtod says ERANGE for a subnormal too, which from_chars reads.
  if (errno == ERANGE && (read == 0 || std::isinf(read)))
    return {first + n, std::errc::result_out_of_range};
  value = read;
  return {first + n, std::errc()};
}

// As std::to_chars with a format and a precision: printf's %.Nf, %.Ne, %.Ng.
inline std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format fmt,
                                     int precision) {
  const char* conversion = fmt == std::chars_format::fixed        ? "%.*f"
                           : fmt == std::chars_format::scientific ? "%.*e"
                                                                  : "%.*g";
  std::string text(400 + static_cast<std::size_t>(std::max(precision, 0)), '\0');
  const int n = std::snprintf(text.data(), text.size(), conversion, precision, value);
  if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
  return {std::copy(text.data(), text.data() + n, first), std::errc()};
}

// As std::to_chars without a format: the shortest text that reads back as
// the same value, fixed or scientific, whichever is shorter (fixed on a tie).
inline std::to_chars_result to_chars(char* first, char* last, double value) {
  if (!std::isfinite(value))
    return c_library::to_chars(first, last, value, std::chars_format::general, 1);
  char text[32];
  int digits = 1;  // significant digits
  for (; digits < 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
  const std::string scientific = text;
  const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
  const int decimals = digits - 1 - exponent;
  std::string fixed(400, '\0');
  fixed.resize(static_cast<std::size_t>(
      std::snprintf(fixed.data(), fixed.size(), "%.*f", decimals > 0 ? decimals : 0, value)));
  const std::string& shorter = fixed.size() <= scientific.size() ? fixed : scientific;
  if (static_cast<std::ptrdiff_t>(shorter.size()) > last - first)
    return {last, std::errc::value_too_large};
  return {std::copy(shorter.begin(), shorter.end(), first), std::errc()};
}

}  // namespace c_library

using std::from_chars;
using std::to_chars;
#if !defined(__cpp_lib_to_chars)
using c_library::from_chars;
using c_library::to_chars;
#endif

}  // namespace compat
