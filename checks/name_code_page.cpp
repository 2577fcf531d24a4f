/*
 * Reports which characters of a satellite name cell cannot pass through the narrow code page, as
 * U+ code points. Only the text after the first '#' is looked at. It is walked one character at a
 * time, and a high surrogate followed by a low one counts as a single character. Each character
 * that does not come back unchanged is listed once, in order of first appearance, and the list is
 * joined into one phrase.
 */
#include "checks/name_code_page.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/codepage.h"
#include "text/plural.h"

namespace checks {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A pair decodes as 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00): D83D DE00 gives 0x10000 +
// 0xF400 + 0x200 = "U+1F600". A single unit prints as itself with at least four hex digits, e.g.
// "U+4E2D".
CString CodePoint(std::u16string_view unit) {
  char text[16];
  const unsigned value =
      unit.size() == 2 ? 0x10000u + ((unit[0] - 0xD800u) << 10) + (unit[1] - 0xDC00u) : unit[0];
  std::snprintf(text, sizeof text, "U+%04X", value);
  return text;
}

}  // namespace

std::optional<CString> CodePageLoss(std::u16string_view nameCell) {
  const std::size_t mark = nameCell.find(u'#');
  // A cell without '#' is not a name, so nothing is reported for it.
  if (mark == std::u16string_view::npos) return std::nullopt;
  std::vector<CString> lost;
  const std::u16string_view name = nameCell.substr(mark + 1);
  for (std::size_t i = 0; i < name.size();) {
    // A lone high surrogate, or a lone low one, is taken as a one-unit character.
    const std::size_t units =
        IsHighSurrogate(name[i]) && i + 1 < name.size() && IsLowSurrogate(name[i + 1]) ? 2 : 1;
    const std::u16string_view character = name.substr(i, units);
    i += units;
    if (character.size() == 1 && character[0] < 0x80) continue;  // every code page has ASCII
    // Any change on the narrow-and-back round trip counts as loss.
    if (platform::WideFromNarrow(platform::NarrowFromWide(character)) == character) continue;
    const CString point = CodePoint(character);
    if (std::find(lost.begin(), lost.end(), point) == lost.end()) lost.push_back(point);
  }
  if (lost.empty()) return std::nullopt;
  CString text = text::PluralForm(lost.size(), "the character ", "the characters ");
  for (std::size_t k = 0; k < lost.size(); ++k)
    text += (k == 0 ? "" : k + 1 == lost.size() ? " and " : ", ") + lost[k];
  return text;
}

}  // namespace checks
