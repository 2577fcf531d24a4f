#include "checks/sheet_tail.h"

#include <array>
#include <cctype>
#include <exception>

#include "ExcelReader/source/SatelliteReader.h"
#include "platform/codepage.h"
#include "workbook/table.h"
#include "workbook/workbook.h"

namespace checks {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string ColumnLetters(std::uint32_t column) {
  std::string letters;
  for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

}  // namespace

std::optional<SheetTail> ReadSheetTail(const CString& path, std::size_t sheet, int line,
                                       std::string* error) {
  try {
    const auto book = workbook::OpenWorkbook(platform::EnginePath(path));
    if (sheet >= book->Sheets().size()) {
      *error = "the sheet is no longer in the workbook";
      return std::nullopt;
    }
    workbook::TableReader table(book->OpenSheet(sheet));
    // Where the four columns are in the sheet, as the import finds them.
    std::array<std::optional<std::uint32_t>, 4> columns;
    for (std::size_t c = 0; c < table.ColumnNames().size(); ++c) {
      for (int k = 0; k < 4; ++k) {
        if (!columns[k] && MatchesColumn(table.ColumnNames()[c], kSatelliteColumns[k]))
          columns[k] = table.FirstColumn() + static_cast<std::uint32_t>(c);
      }
    }
    const auto text = [&](const workbook::Row& row, int k) {
      const workbook::Cell* cell = columns[k] ? row.Find(*columns[k]) : nullptr;
      return cell != nullptr ? Trimmed(workbook::HeaderText(*cell)) : std::string();
    };
    SheetTail tail;
    workbook::Row row;
    for (int at = 2; table.Next(row); ++at) {
      if (at <= line) continue;
      if (!row.cells.empty()) {
        tail.lastCell = ColumnLetters(row.cells.front().column) + std::to_string(row.index + 1);
        tail.lastValue = workbook::HeaderText(row.cells.front().cell);
      } else {
        tail.lastCell.clear();
        tail.lastValue.clear();
      }
      if (text(row, 1).empty() || text(row, 2).empty() || text(row, 3).empty()) continue;
      ++(text(row, 0).find('#') != std::string::npos ? tail.satelliteRows : tail.tpRows);
    }
    return tail;
  } catch (const std::exception& e) {  // workbook::Error, or no memory
    *error = e.what();
    return std::nullopt;
  }
}

}  // namespace checks
