#pragma once
// What lies past the point where the import stopped reading a sheet: the
// rows a full TP file left unread, and the stray value that stretches a
// sheet down to its last row. Read straight from the workbook, after the
// import, so the import itself reads no row more than it needs. The
// workbook is opened once, however many sheets are looked at.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/strings.h"

namespace workbook {
class Workbook;
}

namespace checks {

struct SheetTail {
  int satelliteRows = 0;  // rows after the line that hold a satellite
  int tpRows = 0;         // rows after the line that hold a TP
  // The last row's first value: its cell ("H5000") and its text.
  std::string lastCell;
  CString lastValue;
};

class SheetTails {
 public:
  explicit SheetTails(CString workbookPath);
  ~SheetTails();
  SheetTails(const SheetTails&) = delete;
  SheetTails& operator=(const SheetTails&) = delete;

  // Reads sheet number `sheet` (in workbook order) as a table and looks at
  // the rows after `line` (the header being line 1). Rows are told apart as
  // the import tells them, from the same cell texts. Nothing, with the
  // reason in *error, when the workbook cannot be read.
  std::optional<SheetTail> Read(std::size_t sheet, int line, std::string* error);

 private:
  CString path_;
  std::shared_ptr<workbook::Workbook> book_;
  std::string openError_;
};

}  // namespace checks
