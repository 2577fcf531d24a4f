/*
 * Text helpers for the readers: UTF-8 encoding, OOXML "_xHHHH_" escapes both ways, A1-style
 * references and column letters, and number reading that follows strtod in the C locale without
 * depending on the locale, overflow and underflow included.
 */
#include "workbook/text_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "os/std_compat.h"
#include "workbook/ascii.h"
#include "workbook/cell.h"

namespace workbook {

char* WriteUtf8(char32_t cp, char* out) {
  // Values past Unicode and UTF-16 surrogates have no UTF-8 form, so they become U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, WriteUtf8(cp, bytes));
}

namespace {
// The code unit of an escape "_xHHHH_" at text[i], or -1.
int EscapeAt(std::string_view text, std::size_t i) {
  // Seven bytes are needed: '_', 'x', four hex digits, '_'. from_chars must take all four digits,
  // so "_x12g4_" gives -1.
  if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return -1;
  unsigned value = 0;
  const auto r = std::from_chars(text.data() + i + 2, text.data() + i + 6, value, 16);
  return r.ec == std::errc() && r.ptr == text.data() + i + 6 ? static_cast<int>(value) : -1;
}
}  // namespace

std::string EncodeOoxmlEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The escape's '_' becomes an escaped underscore: "_x0041_" turns into "_x005F_x0041_", which
    // decodes back to "_x0041_".
    if (EscapeAt(text, i) >= 0) out += "_x005F";
    out += text[i];
  }
  return out;
}

void DecodeOoxmlEscapes(std::string& text) {
  if (text.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const int unit = EscapeAt(text, i);
    if (unit < 0) {
      out += text[i++];
      continue;
    }
    i += 7;
    char32_t cp = static_cast<char32_t>(unit);
    // A high surrogate followed by a low one joins into one code point: _xD83D__xDE00_ gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. An unpaired surrogate reaches AppendUtf8 and comes
    // out as U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int low = EscapeAt(text, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
        i += 7;
      }
    }
    AppendUtf8(out, cp);
  }
  text.swap(out);
}

namespace {
// Reads column letters; false when there are none or too many.
bool ReadColumn(std::string_view& ref, std::uint32_t& column) {
  std::uint32_t value = 0;
  std::size_t n = 0;
  // Letters of either case are base-26 digits with A as 1: "AB" is 1 * 26 + 2 = 28, which is
  // column 27. A fourth letter fails before the value can grow large.
  while (n < ref.size() && ((ref[n] >= 'A' && ref[n] <= 'Z') || (ref[n] >= 'a' && ref[n] <= 'z'))) {
    value = value * 26 + static_cast<std::uint32_t>((ref[n] | 0x20) - 'a' + 1);
    if (++n > 3) return false;
  }
  if (n == 0 || value > kMaxColumns) return false;
  column = value - 1;
  ref.remove_prefix(n);
  return true;
}
void SkipDollar(std::string_view& ref) {
  if (!ref.empty() && ref.front() == '$') ref.remove_prefix(1);
}
}  // namespace

bool ParseCellReference(std::string_view ref, std::uint32_t& column, std::uint32_t& row) {
  // Each part may carry one '$', as in "$B$7".
  SkipDollar(ref);
  if (!ReadColumn(ref, column)) return false;
  SkipDollar(ref);
  std::uint64_t number = 0;
  // ReadWholeNumber must take the whole rest, so anything after the digits fails. Row text is
  // 1-based, so 0 fails.
  if (!ReadWholeNumber(ref, number) || number == 0 || number > kMaxRows) return false;
  row = static_cast<std::uint32_t>(number - 1);
  return true;
}

bool ParseRangeColumns(std::string_view ref, std::uint32_t& first, std::uint32_t& last) {
  const std::size_t colon = ref.find(':');
  std::uint32_t row = 0;
  // Only the columns are kept. "C3" alone gives first = last = 2, and "D1:A1" fails because first
  // > last.
  if (!ParseCellReference(ref.substr(0, colon), first, row)) return false;
  last = first;
  if (colon != std::string_view::npos && !ParseCellReference(ref.substr(colon + 1), last, row)) {
    return false;
  }
  return first <= last;
}

std::string ColumnName(std::uint32_t column) {
  std::string name;
  // Bijective base 26, in 64 bits so column + 1 cannot wrap. For column 27, n = 28 gives 'B', then
  // n = 27 / 26 = 1 gives 'A', making "AB".
  for (std::uint64_t n = std::uint64_t{column} + 1; n > 0; n = (n - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return name;
}

namespace {

// Whether a number that is out of a double's range is so for being large
// (1 or more), not small: where its first digit that is not 0 stands,
// against the point and the exponent ("0." + 400 zeros + "1" is small,
// "1" + 500 zeros + "e-100" large). Hex digits count four bits each.
bool AtLeastOne(std::string_view number, bool hex) {
  const std::size_t mark = number.find_first_of(hex ? "pP" : "eE");
  const std::string_view digits = number.substr(0, mark);
  std::int64_t exponent = 0;  // of the mark, kept within reach of any length
  if (mark != std::string_view::npos) {
    std::size_t i = mark + 1;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    for (; i < number.size() && ascii::IsDigit(number[i]); ++i)
      exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), std::int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(digits.find('.'), digits.size());
  // Place starts at the point's position and drops by one for each leading zero, after the point
  // too: "0.001" gives 1 - 3 = -2, so its 1 counts 10^-3.
  std::int64_t place = static_cast<std::int64_t>(point);  // of the first digit not 0
  for (const char c : digits) {
    if (c == '.') continue;
    if (c != '0') break;
    --place;
  }
  // The first digit not 0 counts 10^(place - 1), or 16^(place - 1).
  return (place - 1) * (hex ? 4 : 1) + exponent >= 0;
}

}  // namespace

std::size_t ReadDouble(std::string_view text, double& value) {
  std::size_t i = 0;
  while (i < text.size() && ascii::IsSpace(text[i])) ++i;
  // Signs are taken here and applied at the end, so a hex prefix can follow one, and -1e999 ends
  // as -HUGE_VAL.
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  auto format = std::chars_format::general;
  // Only "0x" followed by a hex digit or '.' means hex. "0xg" stays general and reads just the
  // "0", as strtod does.
  if (text.size() - i > 2 && text[i] == '0' && ascii::ToLower(text[i + 1]) == 'x' &&
      (ascii::IsHexDigit(text[i + 2]) || text[i + 2] == '.')) {
    format = std::chars_format::hex;
    i += 2;
  }
  // A second sign is refused here, since from_chars would otherwise accept a '-'.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0;  // "--1"
  const char* begin = text.data() + i;
  const auto r = compat::from_chars(begin, text.data() + text.size(), value, format);
  if (r.ec == std::errc::result_out_of_range) {
    // As strtod: too large is infinite, too small is 0.
    const std::string_view number(begin, static_cast<std::size_t>(r.ptr - begin));
    value = AtLeastOne(number, format == std::chars_format::hex) ? HUGE_VAL : 0.0;
  } else if (r.ec != std::errc()) {
    return 0;
  }
  if (negative) value = -value;
  // The count includes the leading white space and the sign.
  return static_cast<std::size_t>(r.ptr - text.data());
}

bool ParseDouble(std::string_view text, double& value) {
  // Most cells hold whole numbers: up to 15 digits are exact in a double,
  // so adding them up gives what from_chars gives.
  if (!text.empty() && text.size() <= 15 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int64_t whole = 0;
    for (const char c : text) whole = whole * 10 + (c - '0');
    value = static_cast<double>(whole);
    return true;
  }
  const std::size_t used = ReadDouble(text, value);
  // Trailing text fails: "1.5x" reads 3 bytes of 4.
  return used != 0 && used == text.size();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A-Z are folded, so UTF-8 bytes compare exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace workbook
