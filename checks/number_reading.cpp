/*
 * Tells when the import's leading-digit reading of a number cell keeps less than the text shows,
 * and trims trailing zeros from decimal texts. PartialReading skips leading spaces and a sign, and
 * needs at least one digit. It then sorts what follows the digits into an exponent, thousands
 * groups, a plain fraction or other trailing text. Each case gives a message carrying the value
 * that rules::ReadNumber reads.
 */
#include "checks/number_reading.h"

#include "rules/channel_rules.h"
#include "workbook/ascii.h"

namespace checks {
namespace {

// Length of the run of digits at text[from].
std::size_t Digits(const CString& text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && ascii::IsDigit(text[end])) ++end;
  return end - from;
}

// ",ddd" groups up to the end or to a decimal point: 11,778 or 1,234.5.
bool IsThousandsGroups(const CString& rest) {
  std::size_t i = 0;
  bool any = false;
  // Each group must be a comma and a run of exactly three digits: ",1234" and ",12" both stop the
  // loop.
  while (i < rest.size() && rest[i] == ',' && Digits(rest, i + 1) == 3) {
    i += 4;
    any = true;
  }
  if (i < rest.size() && rest[i] == '.') i += 1 + Digits(rest, i + 1);
  // At least one group is needed, then an optional ".digits", and nothing may follow: ",778" and
  // ",234.5" pass, ",778x" does not.
  return any && i == rest.size();
}

// "e4", "E+04", ".5e3", "e-2".
bool IsExponent(const CString& rest) {
  std::size_t i = 0;
  // An optional fraction may come before the 'e', so ".5e3" counts as an exponent.
  if (i < rest.size() && rest[i] == '.') i += 1 + Digits(rest, i + 1);
  if (i >= rest.size() || (rest[i] != 'e' && rest[i] != 'E')) return false;
  ++i;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
  const std::size_t digits = Digits(rest, i);
  // The exponent digits must end the text, so "e4x" is not an exponent.
  return digits > 0 && i + digits == rest.size();
}

}  // namespace

CString WithoutTrailingZeros(const CString& text) {
  const std::size_t point = text.find('.');
  // Texts with no point, or with anything but digits after it ("1.5e3", "1.2.3"), are returned
  // unchanged.
  if (point == CString::npos || text.find_first_not_of("0123456789", point + 1) != CString::npos)
    return text;
  std::size_t end = text.size();
  while (end > point + 1 && text[end - 1] == '0') --end;
  // "12.500" -> "12.5", "12.000" -> "12".
  if (end == point + 1) --end;  // "12." -> "12"
  return text.substr(0, end);
}

std::optional<CString> PartialReading(const CString& text) {
  std::size_t i = 0;
  while (i < text.size() && ascii::IsSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits = Digits(text, i);
  // No leading digits: left to the range checks.
  if (digits == 0) return std::nullopt;
  const CString rest = text.substr(i + digits);
  if (rest.empty()) return std::nullopt;
  const CString read = std::to_string(rules::ReadNumber(text));
  // A fraction of zeros only ("12.000", "12.") leaves the value unchanged, so it is not reported.
  if (rest[0] == '.' && rest.find_first_not_of('0', 1) == CString::npos) return std::nullopt;
  // Tested before the fraction case, because ".5e3" also begins with '.'.
  if (IsExponent(rest))
    return "the exponent is ignored: it is read as " + read + "; write the number in full";
  if (IsThousandsGroups(rest))
    return "the thousands separator ends the number: it is read as " + read +
           "; write the number without separators";
  // Only a point followed by digits up to the end, e.g. ".5"; "1.5x" falls through to the general
  // message.
  if (rest[0] == '.' && Digits(rest, 1) + 1 == rest.size())
    return "the fraction is dropped: it is read as " + read + "; write a whole number";
  return "the text after the number is ignored: it is read as " + read + "; write the number alone";
}

}  // namespace checks
