#pragma once
// What lies past the point where the import stopped reading a sheet: the
// rows a full TP file left unread, and the stray value that stretches a
// sheet down to its last row. Read straight from the workbook, after the
// import, so the import itself reads no row more than it needs.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/strings.h"

namespace checks {

struct SheetTail {
  int satelliteRows = 0;  // rows after the line that hold a satellite
  int tpRows = 0;         // rows after the line that hold a TP
  // The last row's first value: its cell ("H5000") and its text (UTF-8).
  std::string lastCell;
  std::string lastValue;
};

// Reads sheet number `sheet` (in workbook order) of the workbook at path as
// a table and looks at the rows after `line` (the header being line 1).
// Nothing, with the reason in *error, when the workbook cannot be read.
std::optional<SheetTail> ReadSheetTail(const CString& path, std::size_t sheet, int line,
                                       std::string* error);

}  // namespace checks
