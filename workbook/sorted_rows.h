#pragma once
// Rows as a sheet means them when its file does not keep them in order:
// report generators write .xls cells a column at a time, and some writers
// repeat or reorder .xlsx rows. Every row of the file is read first, cells
// are put in their rows (a column given twice keeps its first cell), and the
// rows are handed out in ascending order. The whole sheet is held, so this
// is only for sheets known to need it or known to be small.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "workbook/workbook.h"

namespace workbook {

class SortedRows : public SheetCursor {
 public:
  // Reads every row from raw, a cursor that gives rows (or pieces of rows)
  // in file order; throws TooLarge past kMaxCells.
  explicit SortedRows(std::unique_ptr<SheetCursor> raw);

  bool Next(Row& row) override;
  std::optional<ColumnSpan> DeclaredColumns() const override { return declared_; }

  static constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 24;

 private:
  std::map<std::uint32_t, std::vector<CellAt>> rows_;
  std::optional<ColumnSpan> declared_;
};

}  // namespace workbook
