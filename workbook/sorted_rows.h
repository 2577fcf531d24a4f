#pragma once
// Rows as a sheet means them when its file does not keep them in order:
// report generators write .xls cells a column at a time, and some writers
// repeat or reorder .xlsx rows. Every row of the file is read first, cells
// are put in their rows (a column given twice keeps its first cell), and the
// rows are handed out in ascending order. The whole sheet is held, so this
// is only for sheets known to need it or known to be small; a workbook keeps
// a sheet it has read this way, so the column listing and the read that
// follows parse it once.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "workbook/workbook.h"

namespace workbook {

struct SortedSheet {
  // Reads every row from raw, a cursor that gives rows (or pieces of rows)
  // in file order; throws TooLarge past kMaxCells.
  static std::shared_ptr<const SortedSheet> Read(SheetCursor& raw);
  static constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 22;  // about 250 MB at most

  std::vector<Row> rows;  // ascending, each with at least one cell
  std::optional<ColumnSpan> declared;
};

class SortedRows : public SheetCursor {
 public:
  explicit SortedRows(std::shared_ptr<const SortedSheet> sheet) : sheet_(std::move(sheet)) {}
  bool Next(Row& row) override;
  std::optional<ColumnSpan> DeclaredColumns() const override { return sheet_->declared; }

 private:
  std::shared_ptr<const SortedSheet> sheet_;
  std::size_t next_ = 0;
};

}  // namespace workbook
