/*
 * Reads and writes longitudes in tenths of a degree, and splits positions off satellite names.
 * ReadLongitude works on UTF-16, so a degree sign or a no-break space is a single unit.
 * PositionToken limits it to tokens made of digits followed by a direction letter. SplitPosition
 * tries a leading token, then one in parentheses, then a trailing one, in that order. It uses
 * Separation, the distance around the circle, to test a name's position against the list's.
 */
#include "reference/longitude.h"

#include <cstdint>
#include <cstdlib>

#include "platform/codepage.h"
#include "workbook/ascii.h"

namespace reference {
namespace {

bool IsDegreeSign(char16_t c) { return c == u'\u00B0' || c == u'\u00BA' || c == u'\u02DA'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void TrimFront(std::u16string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}
void TrimBack(std::u16string_view& text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
}

// 'E' or 'W' as a sign of the longitude (+1 / -1); 0 for anything else.
int DirectionOf(char16_t c) {
  if (c == u'E' || c == u'e') return 1;
  if (c == u'W' || c == u'w') return -1;
  return 0;
}

// A position as names write it: a number, then its letter ("19.2E", "4w").
std::optional<int> PositionToken(std::string_view token) {
  if (token.empty() || !ascii::IsDigit(token.front()) || DirectionOf(token.back()) == 0)
    return std::nullopt;
  return ReadLongitude(platform::Utf16FromUtf8(token));
}

}  // namespace

std::optional<int> ReadLongitude(std::u16string_view text) {
  TrimFront(text);
  TrimBack(text);
  int direction = 0;
  // Only one letter is taken, and a leading letter wins. "E19.2W" then fails, because the 'W' is
  // left after the digits.
  if (!text.empty() && DirectionOf(text.front()) != 0) {
    direction = DirectionOf(text.front());
    text.remove_prefix(1);
    TrimFront(text);
  } else if (!text.empty() && DirectionOf(text.back()) != 0) {
    direction = DirectionOf(text.back());
    text.remove_suffix(1);
    TrimBack(text);
  }
  if (!text.empty() && IsDegreeSign(text.back())) {
    text.remove_suffix(1);
    // Blanks before the degree sign are trimmed only when there is a letter, so "19.2 °" without a
    // letter is refused.
    if (direction != 0) TrimBack(text);  // "19.2 °E"
  }
  int sign = 1;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    if (direction != 0) return std::nullopt;  // "-30W" says it twice
    sign = text.front() == u'-' ? -1 : 1;
    text.remove_prefix(1);
  }
  std::int64_t whole = 0;
  std::size_t at = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    // At most three whole digits are read; the limit of 180 degrees is checked at the end.
    if (at == 3) return std::nullopt;
    whole = whole * 10 + (text[at] - u'0');
  }
  if (at == 0) return std::nullopt;
  int tenths = static_cast<int>(whole * 10);
  if (at < text.size() && (text[at] == u'.' || text[at] == u',')) {
    const bool comma = text[at] == u',';
    const std::size_t first = ++at;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      // Only the first decimal adds to the value, and the second one rounds it. "19.25" gives 193,
      // and "19.96" gives 199 + 1 = 200, which is 20.0. Any further digits only have to be digits.
      if (at == first) tenths += text[at] - u'0';
      if (at == first + 1 && text[at] >= u'5') ++tenths;  // rounded half up
    }
    // A comma followed by exactly three digits is taken as thousands grouping, while "19,25" is
    // read as 19.3.
    if (at == first || (comma && at - first == 3)) return std::nullopt;  // "19.", "1,920"
  }
  if (at != text.size() || tenths > 1800) return std::nullopt;
  // A letter sets the sign; without a letter, the sign is used and a plain number is east.
  return (direction != 0 ? direction : sign) * tenths;
}

std::string LongitudeText(int tenths) {
  const int size = tenths < 0 ? -tenths : tenths;
  // Worked: -305 gives "30.5W", and 0 gives "0.0E".
  return std::to_string(size / 10) + "." + std::to_string(size % 10) + (tenths < 0 ? "W" : "E");
}

int Separation(int a, int b) {
  // Worked: a=1750 and b=-1750 give 3500, which is over 1800, so the result is 100. The largest
  // input gap, 1800 against -1800, gives 3600 % 3600, which is 0.
  const int apart = std::abs(a - b) % 3600;
  return apart > 1800 ? 3600 - apart : apart;
}

NamedPosition SplitPosition(std::string_view name, std::optional<int> listPosition) {
  name = ascii::Trim(name);
  // "19.2E Astra 1KR"
  if (const std::size_t space = name.find(' '); space != std::string_view::npos) {
    // The first word must itself be a whole position token, such as "19.2E".
    if (const auto position = PositionToken(name.substr(0, space)))
      return {ascii::Trim(name.substr(space + 1)), position};
  }
  // "Astra 1KR (19.2E)"
  if (const std::size_t open = name.rfind('(');
      open != std::string_view::npos && !name.empty() && name.back() == ')') {
    // The text inside the last parentheses, without the closing ')'.
    if (const auto position = PositionToken(name.substr(open + 1, name.size() - open - 2)))
      return {ascii::Trim(name.substr(0, open)), position};
  }
  // "Astra-19.2E", "Intelsat8_C-166.0E", "13E", and "Thor 5 0.8W", "Astra
  // 1KR @ 19.2E", "Astra1KR/19.2E" where it has decimals: "Astra 2E" is a
  // satellite, and so is "Astra-2E" where the list puts it elsewhere.
  const std::size_t separator = name.find_last_of("-_ /@");
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  const std::string_view token = name.substr(start);
  const bool dashed =
      separator == std::string_view::npos || name[separator] == '-' || name[separator] == '_';
  const auto position = PositionToken(token);
  const bool decimals = token.find_first_of(".,") != std::string_view::npos;
  constexpr int kOneDegree = 10;
  // Worked: "Astra-2E" listed at 28.2E has token 20 with no decimals and is dashed; its separation
  // of 262 is over 10, so the name is kept whole. "Hotbird-13E" at 13.0E has separation 0 and is
  // split. "Astra 2E" is neither dashed nor has decimals, so it stays whole.
  if (position && (decimals || (dashed && (!listPosition ||
                                           Separation(*listPosition, *position) <= kOneDegree)))) {
    std::string_view rest = name.substr(0, separator == std::string_view::npos ? 0 : separator);
    // Strips a run of separators: for "Astra 1KR @ 19.2E" the split falls at the last space, and "
    // @" is removed to leave "Astra 1KR".
    while (!rest.empty() && std::string_view("-_ /@").find(rest.back()) != std::string_view::npos)
      rest.remove_suffix(1);
    return {rest, position};
  }
  return {name, std::nullopt};
}

std::string_view WithoutExtension(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  // A name whose only dot is its first character is kept whole.
  if (dot == std::string_view::npos || dot == 0) return fileName;
  const std::string_view extension = fileName.substr(dot + 1);
  // An extension is at most 8 letters or digits and starts with a letter, so "Astra-19.2E" keeps
  // its "2E" and "x.conf" gives "x".
  if (extension.empty() || extension.size() > 8 || !ascii::IsAlpha(extension.front()))
    return fileName;
  for (const char c : extension)
    if (!ascii::IsAlpha(c) && !ascii::IsDigit(c)) return fileName;
  return fileName.substr(0, dot);
}

}  // namespace reference
