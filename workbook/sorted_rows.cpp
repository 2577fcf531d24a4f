#include "workbook/sorted_rows.h"

#include <algorithm>

#include "workbook/error.h"

namespace workbook {

SortedRows::SortedRows(std::unique_ptr<SheetCursor> raw) {
  std::uint64_t cells = 0;
  Row piece;
  while (raw->Next(piece)) {
    cells += piece.cells.size();
    if (cells > kMaxCells) {
      throw Error(Error::Kind::TooLarge,
                  "the sheet, whose cells are out of order, holds more than " +
                      std::to_string(kMaxCells) + " cells");
    }
    auto& row = rows_[piece.index];
    row.insert(row.end(), std::make_move_iterator(piece.cells.begin()),
               std::make_move_iterator(piece.cells.end()));
  }
  for (auto& [index, row] : rows_) {
    std::stable_sort(row.begin(), row.end(),
                     [](const CellAt& a, const CellAt& b) { return a.column < b.column; });
    row.erase(std::unique(row.begin(), row.end(),
                          [](const CellAt& a, const CellAt& b) { return a.column == b.column; }),
              row.end());
  }
  declared_ = raw->DeclaredColumns();
}

bool SortedRows::Next(Row& row) {
  if (rows_.empty()) return false;
  auto first = rows_.begin();
  row.index = first->first;
  row.cells = std::move(first->second);
  rows_.erase(first);
  return true;
}

}  // namespace workbook
