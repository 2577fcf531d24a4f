/*
 * TableReader takes the cursor's first row as the header and names the columns from it. Later rows
 * pass through, and rows the sheet skips come out as empty rows, so indices run without gaps.
 */
#include "workbook/table.h"

#include <algorithm>
#include <charconv>

#include "os/std_compat.h"

namespace workbook {

std::string HeaderText(const Cell& cell) {
  char buffer[32];
  switch (cell.type) {
    case CellType::Text:
      return cell.text;
    case CellType::Number:
    case CellType::Date:
      // printf's "%.15g", without its LC_NUMERIC decimal point.
      return std::string(buffer, compat::to_chars(buffer, buffer + sizeof buffer, cell.number,
                                                  std::chars_format::general, 15)
                                     .ptr);
    case CellType::Boolean:
      return cell.number != 0 ? "TRUE" : "FALSE";
    case CellType::Error:
      return ErrorText(static_cast<std::uint16_t>(cell.number));
    case CellType::Empty:
      break;
  }
  return {};
}

TableReader::TableReader(std::unique_ptr<SheetCursor> cursor) : cursor_(std::move(cursor)) {
  Row header;
  if (!cursor_->Next(header)) return;  // an empty sheet: no columns, no rows
  // The columns span the header's first to last cell, widened by any declared span: cells in C..E
  // with declared A..F give A..F and first_ 0.
  std::uint32_t first = header.cells.front().column;
  std::uint32_t last = header.cells.back().column;
  if (const auto declared = cursor_->DeclaredColumns()) {
    first = std::min(first, declared->first);
    last = std::max(last, declared->last);
  }
  first_ = first;
  names_.reserve(last - first + 1);
  for (std::uint32_t column = first; column <= last; ++column) {
    const Cell* cell = header.Find(column);
    std::string name = cell != nullptr ? HeaderText(*cell) : std::string();
    // A blank or missing header cell is named by its place, so the third column becomes F3.
    if (name.empty()) name = "F" + std::to_string(column - first + 1);
    names_.push_back(std::move(name));
  }
  nextIndex_ = header.index + 1;
}

bool TableReader::Next(Row& row) {
  if (!havePending_) {
    if (names_.empty() || !cursor_->Next(pending_)) return false;
    havePending_ = true;
  }
  // With header row 2 and pending row 5, calls return empty rows 3 and 4, then row 5.
  if (pending_.index > nextIndex_) {  // a row without values before it
    row.index = nextIndex_++;
    row.cells.clear();
    return true;
  }
  row = std::move(pending_);
  havePending_ = false;
  nextIndex_ = row.index + 1;
  return true;
}

}  // namespace workbook
