/*
 * Looks past where the import stopped reading a sheet. The first Read opens the workbook and later
 * calls reuse it. A failure to open it is remembered and returned from then on, without trying
 * again. Read finds the columns by header as the import does and counts satellite and TP rows
 * after the given line. It also keeps the first cell of the last row it reads.
 */
#include "checks/sheet_tail.h"

#include <array>
#include <exception>

#include "ExcelReader/source/VariantToText.h"
#include "os/byte_source.h"
#include "platform/ado/row_source.h"
#include "platform/codepage.h"
#include "platform/com_error.h"
#include "rules/channel_rules.h"
#include "workbook/table.h"
#include "workbook/text_util.h"
#include "workbook/workbook.h"

namespace checks {
namespace {

// A cell's text as the import's row reading makes it.
CString ImportText(const workbook::Cell* cell) {
  // Trimmed the way the import trims its cell texts, so rows are classed from the same strings.
  return CString(rules::Trim(VariantToText(ado::CellVariant(cell).get())));
}

}  // namespace

SheetTails::SheetTails(CString workbookPath) : path_(std::move(workbookPath)) {}
SheetTails::~SheetTails() = default;

std::optional<SheetTail> SheetTails::Read(std::size_t sheet, int line, std::string* error) {
  try {
    // Set only when opening failed. An error while reading one sheet does not block later sheets.
    if (!openError_.empty()) {  // tried once already
      *error = openError_;
      return std::nullopt;
    }
    if (!book_)
      book_ = workbook::OpenWorkbook(os::ByteSource::OpenFile(platform::NativePath(path_)));
    if (sheet >= book_->Sheets().size()) {
      *error = "the sheet is no longer in the workbook";
      return std::nullopt;
    }
    workbook::TableReader table(book_->OpenSheet(sheet));
    // Where the four columns are in the sheet, as the import finds them.
    std::array<std::optional<std::uint32_t>, rules::kColumnCount> columns;
    // For each column, the first matching header wins. The stored position is absolute:
    // FirstColumn plus the header's offset.
    for (std::size_t c = 0; c < table.ColumnNames().size(); ++c) {
      for (int k = 0; k < rules::kColumnCount; ++k) {
        if (!columns[k] &&
            rules::MatchesColumn(table.ColumnNames()[c], static_cast<rules::Column>(k)))
          columns[k] = table.FirstColumn() + static_cast<std::uint32_t>(c);
      }
    }
    SheetTail tail;
    workbook::Row row;
    for (int at = 2; table.Next(row); ++at) {
      if (at <= line) continue;
      // Overwritten on each row past line, so the last row read decides. row.index is zero-based:
      // column H at index 4999 gives "H5000". An empty last row leaves both fields empty.
      if (!row.cells.empty()) {
        tail.lastCell =
            workbook::ColumnName(row.cells.front().column) + std::to_string(row.index + 1);
        tail.lastValue = ImportText(&row.cells.front().cell);
      } else {
        tail.lastCell.clear();
        tail.lastValue.clear();
      }
      CString texts[rules::kColumnCount];
      for (int k = 0; k < rules::kColumnCount; ++k)
        texts[k] = ImportText(columns[k] ? row.Find(*columns[k]) : nullptr);
      const std::string_view views[] = {texts[0], texts[1], texts[2], texts[3]};
      if (rules::IsSkippedRow(views)) continue;
      // Rows IsSkippedRow rejects count in neither total. The rest are satellite rows when the
      // name text says so, and TP rows otherwise.
      ++(rules::IsSatelliteRow(texts[rules::kName]) ? tail.satelliteRows : tail.tpRows);
    }
    return tail;
  } catch (const std::exception& e) {  // workbook::Error, os::FileError, or no memory
    // book_ is still null only when opening failed, so only that failure is remembered.
    if (!book_) openError_ = e.what();
    *error = e.what();
  } catch (const _com_error& e) {  // no memory for a text
    *error = e.Description();
  }
  return std::nullopt;
}

}  // namespace checks
