/*
 * Classifies number formats as date, elapsed time or neither, and turns spreadsheet serials and
 * ISO 8601 texts into days since 30 December 1899. DateKindOfCode scans a format code character by
 * character, skipping quoted, escaped and bracketed parts. OleDateFromIso reads through small
 * helpers that consume from a string_view and fail on a field of the wrong shape.
 */
#include "workbook/number_formats.h"

#include <charconv>
#include <string>

#include "os/std_compat.h"
#include "workbook/ascii.h"

namespace workbook {

DateKind DateKindOfBuiltIn(std::uint32_t id) {
  // Id 46 lies inside the range 45-47 below, so it is tested first to come out as Elapsed.
  if (id == 46) return DateKind::Elapsed;
  const bool date = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
                    (id >= 50 && id <= 58) || (id >= 71 && id <= 81);
  return date ? DateKind::Date : DateKind::None;
}

DateKind DateKindOfCode(std::string_view code) {
  DateKind kind = DateKind::None;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') return kind;
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) return kind;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal (or a fill/space width)
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) return kind;
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      // [h], [mm], [ss]: elapsed time. Anything else: colour, locale, condition.
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
        return DateKind::Elapsed;
      }
      i = close;
    } else {
      switch (ascii::ToLower(c)) {
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 's':
          kind = DateKind::Date;  // an elapsed section later still makes it a duration
          break;
        case 'g':  // "General" is no date
          if (code.size() - i >= 7 && ascii::ToLower(code[i + 1]) == 'e') {
            // Skips seven characters in all (six here, one by the loop's increment) from a 'g'
            // followed by 'e'.
            i += 6;
          }
          break;
        default:
          break;
      }
    }
  }
  return kind;
}

double OleDateFromSerial(double serial, bool date1904, DateKind kind) {
  if (kind == DateKind::Elapsed) return serial;
  if (date1904) return serial + 1462.0;  // its day 0 is a real date, 1 January 1904
  // Example: serial 1, 1 January 1900, becomes 2; serial 61, 1 March 1900, stays 61; 0.5, a noon
  // without a date, stays 0.5.
  return serial >= 1.0 && serial < 60.0 ? serial + 1.0 : serial;
}

namespace {
bool ReadNumber(std::string_view& text, std::size_t digits, int& out) {
  if (text.size() < digits) return false;
  const auto result = std::from_chars(text.data(), text.data() + digits, out);
  // The whole field must be read: with digits 2, "12" gives 12, while "1:" fails.
  if (result.ec != std::errc() || result.ptr != text.data() + digits) return false;
  text.remove_prefix(digits);
  return true;
}
bool Expect(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}
bool ReadTime(std::string_view& text, double& fraction) {
  int h = 0, m = 0, s = 0;
  if (!ReadNumber(text, 2, h) || !Expect(text, ':') || !ReadNumber(text, 2, m)) return false;
  double seconds = 0;
  if (Expect(text, ':')) {
    if (!ReadNumber(text, 2, s)) return false;
    seconds = s;
    if (!text.empty() && text.front() == '.') {  // fractional seconds
      std::size_t n = 1;
      while (n < text.size() && ascii::IsDigit(text[n])) ++n;
      double fraction = 0;
      if (n > 1)
        compat::from_chars(text.data(), text.data() + n, fraction);  // ".5", never the locale's
      seconds += fraction;
      text.remove_prefix(n);
    }
  }
  // A zone designator ("Z", or an offset starting with + or -) is dropped with everything after
  // it; the clock time is kept as written.
  if (!text.empty() && (text == "Z" || text.front() == '+' || text.front() == '-')) text = {};
  if (h > 24 || m > 59 || seconds >= 61) return false;
  // Example: "12:30:15.5" gives (43200 + 1800 + 15.5) / 86400 = 0.52101.
  fraction = (h * 3600.0 + m * 60.0 + seconds) / 86400.0;
  return text.empty();
}
}  // namespace

bool OleDateFromIso(std::string_view text, double& out) {
  std::string_view rest = text;
  double fraction = 0;
  // A colon third, as in "12:30", cannot follow a four-digit year, so it marks a time without a
  // date.
  if (rest.size() >= 3 && rest[2] == ':') {  // a time alone
    if (!ReadTime(rest, fraction)) return false;
    out = fraction;
    return true;
  }
  int y = 0, m = 0, d = 0;
  if (!ReadNumber(rest, 4, y) || !Expect(rest, '-') || !ReadNumber(rest, 2, m) ||
      !Expect(rest, '-') || !ReadNumber(rest, 2, d)) {
    return false;
  }
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  // The time is optional: without a T, rest must already be empty.
  if (Expect(rest, 'T') && !ReadTime(rest, fraction)) return false;
  if (!rest.empty()) return false;
  const double days =
      static_cast<double>(DaysFromCivil(y, unsigned(m), unsigned(d)) - DaysFromCivil(1899, 12, 30));
  out = days + fraction;
  return true;
}

}  // namespace workbook
