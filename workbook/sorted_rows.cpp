/*
 * Gathers every cell of a sheet whose file gives rows out of order or in pieces, then hands the
 * rows out in ascending index order. Read drains a cursor into one immutable shared SortedSheet,
 * and each SortedRows walks that sheet with its own position, so several cursors can share one
 * read.
 */
#include "workbook/sorted_rows.h"

#include <algorithm>
#include <map>

#include "workbook/error.h"

namespace workbook {

std::shared_ptr<const SortedSheet> SortedSheet::Read(SheetCursor& raw) {
  std::map<std::uint32_t, std::vector<CellAt>> byIndex;
  std::uint64_t cells = 0;
  Row piece;
  while (raw.Next(piece)) {
    cells += piece.cells.size();
    if (cells > kMaxCells) {
      throw Error(Error::Kind::TooLarge,
                  "the sheet, whose cells are out of order, holds more than " +
                      std::to_string(kMaxCells) + " cells");
    }
    auto& row = byIndex[piece.index];
    row.insert(row.end(), std::make_move_iterator(piece.cells.begin()),
               std::make_move_iterator(piece.cells.end()));
  }
  auto sheet = std::make_shared<SortedSheet>();
  sheet->rows.reserve(byIndex.size());
  for (auto& [index, cellsOfRow] : byIndex) {
    std::stable_sort(cellsOfRow.begin(), cellsOfRow.end(),
                     [](const CellAt& a, const CellAt& b) { return a.column < b.column; });
    // stable_sort kept file order among cells of one column, and unique keeps the first of each
    // run, so the cell read first wins.
    cellsOfRow.erase(
        std::unique(cellsOfRow.begin(), cellsOfRow.end(),
                    [](const CellAt& a, const CellAt& b) { return a.column == b.column; }),
        cellsOfRow.end());
    sheet->rows.push_back({index, std::move(cellsOfRow)});
  }
  sheet->declared = raw.DeclaredColumns();
  return sheet;
}

bool SortedRows::Next(Row& row) {
  if (next_ >= sheet_->rows.size()) return false;
  // Copies the row, because the sheet is const and may back other cursors.
  row = sheet_->rows[next_++];
  return true;
}

}  // namespace workbook
