#pragma once
// Workbooks that zembra-tp writes (export, new): one sheet, written with
// libxlsxwriter into a scratch file whose bytes then go out through the
// output writer (a symlink replaced, never written through; the old
// workbook kept whole on any failure).
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zembra_cli {

// A cell: a text, or a number when number is set.
struct XlsxCell {
  std::string text{};  // UTF-8
  std::optional<double> number{};
};
using XlsxRow = std::vector<XlsxCell>;

bool EndsInXlsx(const std::string& path);

// Writes the rows, each from column A, as the sheet; kOk, or kCannotWrite
// with the reason told on err.
int WriteXlsx(const std::string& path, const char* sheetName, const std::vector<XlsxRow>& rows,
              std::ostream& err);

}  // namespace zembra_cli
