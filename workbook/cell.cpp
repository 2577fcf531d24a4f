/*
 * Converts BIFF error codes to their Excel names and back through one shared table, and finds a
 * cell in a sparse row by binary search. Codes above 0xFF stand for LibreOffice "Err:" numbers,
 * which keep their value both ways.
 */
#include "workbook/cell.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace workbook {
namespace {
struct ErrorName {
  std::uint8_t code;
  const char* text;
};
constexpr ErrorName kErrors[] = {
    {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
    {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x2B, "#GETTING_DATA"},
};
}  // namespace

// Relies on cells being in ascending column order; gives null for a column without a cell, e.g.
// columns {0,3,7}: Find(4) is null.
const Cell* Row::Find(std::uint32_t column) const {
  const auto it =
      std::lower_bound(cells.begin(), cells.end(), column,
                       [](const CellAt& c, std::uint32_t col) { return c.column < col; });
  return it != cells.end() && it->column == column ? &it->cell : nullptr;
}

std::uint16_t ErrorCodeFromText(const std::string& text) {
  for (const auto& e : kErrors) {
    if (text == e.text) return e.code;
  }
  // LibreOffice's own errors, which Excel has no name for ("Err:502").
  unsigned number = 0;
  // Allows one to four digits; numbers up to 0xFF are refused so they cannot pose as BIFF codes:
  // "Err:502" gives 502, "Err:42" gives #N/A.
  if (text.size() > 4 && text.size() <= 8 && text.compare(0, 4, "Err:") == 0) {
    const auto [end, ec] = std::from_chars(text.data() + 4, text.data() + text.size(), number);
    if (ec == std::errc() && end == text.data() + text.size() && number > 0xFF && number <= 0xFFFF)
      return static_cast<std::uint16_t>(number);
  }
  return 0x2A;  // anything else reads as #N/A
}

std::string ErrorText(std::uint16_t code) {
  for (const auto& e : kErrors) {
    if (e.code == code) return e.text;
  }
  return code > 0xFF ? "Err:" + std::to_string(code) : "#N/A";
}

}  // namespace workbook
