#include "reference/longitude.h"

#include <cstdint>

namespace reference {
namespace {

bool IsDegreeSign(char16_t c) { return c == u'\u00B0' || c == u'\u00BA' || c == u'\u02DA'; }

// 'E' or 'W' as a sign of the longitude (+1 / -1); 0 for anything else.
int DirectionOf(char16_t c) {
  if (c == u'E' || c == u'e') return 1;
  if (c == u'W' || c == u'w') return -1;
  return 0;
}

}  // namespace

std::optional<int> ReadLongitude(std::u16string_view text) {
  std::u16string kept;  // without spaces and degree signs
  for (const char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\u00A0' || IsDegreeSign(c)) continue;
    kept += c;
  }
  std::u16string_view rest(kept);
  int direction = 0;
  if (!rest.empty() && DirectionOf(rest.front()) != 0) {
    direction = DirectionOf(rest.front());
    rest.remove_prefix(1);
  } else if (!rest.empty() && DirectionOf(rest.back()) != 0) {
    direction = DirectionOf(rest.back());
    rest.remove_suffix(1);
  }
  int sign = 1;
  if (!rest.empty() && (rest.front() == u'-' || rest.front() == u'+')) {
    if (direction != 0) return std::nullopt;  // "-30W" says it twice
    sign = rest.front() == u'-' ? -1 : 1;
    rest.remove_prefix(1);
  }
  const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  std::int64_t whole = 0;
  std::size_t at = 0;
  for (; at < rest.size() && isDigit(rest[at]); ++at) {
    if (at == 3) return std::nullopt;
    whole = whole * 10 + (rest[at] - u'0');
  }
  if (at == 0) return std::nullopt;
  int tenths = static_cast<int>(whole * 10);
  if (at < rest.size() && (rest[at] == u'.' || rest[at] == u',')) {
    const std::size_t first = ++at;
    for (; at < rest.size() && isDigit(rest[at]); ++at) {
      if (at == first) tenths += rest[at] - u'0';
      if (at == first + 1 && rest[at] >= u'5') ++tenths;  // rounded half up
    }
    if (at == first) return std::nullopt;
  }
  if (at != rest.size() || tenths > 1800) return std::nullopt;
  return (direction != 0 ? direction : sign) * tenths;
}

std::string LongitudeText(int tenths) {
  const int size = tenths < 0 ? -tenths : tenths;
  return std::to_string(size / 10) + "." + std::to_string(size % 10) + (tenths < 0 ? "W" : "E");
}

}  // namespace reference
