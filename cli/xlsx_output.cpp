/*
 * Writes a one-sheet workbook of text and number cells, and recognises workbook paths by their
 * extension. WriteXlsx has libxlsxwriter build the workbook in a scratch file, reads that file's
 * bytes back, and hands them to the output writer for the real path. A failure at any step is
 * reported on err and returns kCannotWrite; a failure before the last step leaves the target path
 * unwritten.
 */
#include "cli/xlsx_output.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "cli/commands.h"
#include "os/output_file.h"
#include "os/scratch_file.h"
#include "platform/codepage.h"
#include "workbook/ascii.h"
#include "workbook/text_util.h"

namespace zembra_cli {

// Compares from the end and lowers only the path's characters, so "Book.XLSX" matches. The size
// test is strict, so a bare ".xlsx" with nothing before it does not match.
bool EndsInXlsx(const std::string& path) {
  constexpr std::string_view kExtension = ".xlsx";
  return path.size() > kExtension.size() &&
         std::equal(kExtension.rbegin(), kExtension.rend(), path.rbegin(),
                    [](char a, char b) { return a == ascii::ToLower(b); });
}

int WriteXlsx(const std::string& path, const char* sheetName, const std::vector<XlsxRow>& rows,
              std::ostream& err) {
  // libxlsxwriter writes only to a file it names itself.
  const os::ScratchFile scratch;
  // The scratch file's failure text is empty only when the file was made, and only then is the
  // workbook started. A null book therefore covers both that failure and libxlsxwriter's own, and
  // the message below tells the two apart.
  lxw_workbook* book = scratch.failure().empty() ? workbook_new(scratch.name().c_str()) : nullptr;
  if (book == nullptr) {
    err << "zembra-tp: cannot make the workbook for '" << platform::Printable(path) << "': "
        << (scratch.failure().empty() ? "libxlsxwriter cannot start it" : scratch.failure())
        << '\n';
    return kCannotWrite;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const XlsxCell& cell = rows[r][c];
      const auto row = static_cast<lxw_row_t>(r);
      const auto column = static_cast<lxw_col_t>(c);
      // A set number wins over any text. A cell with neither is skipped, so empty strings never
      // become cells.
      if (cell.number) {
        worksheet_write_number(sheet, row, column, *cell.number, nullptr);
      } else if (!cell.text.empty()) {
        // libxlsxwriter writes "_x0041_" as it is, which readers decode.
        const std::string text = workbook::EncodeOoxmlEscapes(cell.text);
        worksheet_write_string(sheet, row, column, text.c_str(), nullptr);
      }
    }
  }
  // workbook_close writes the scratch file and frees the book, so its result is checked once here.
  // The scratch bytes are read only when the close succeeded.
  const lxw_error made = workbook_close(book);
  std::string bytes, reason;
  if (made != LXW_NO_ERROR) reason = lxw_strerror(made);
  if (!reason.empty() || !scratch.ReadAll(bytes, &reason)) {
    err << "zembra-tp: cannot make the workbook for '" << platform::Printable(path)
        << "': " << reason << '\n';
    return kCannotWrite;
  }
  if (os::WriteOutputFile(platform::NativePath(path), bytes, /*keepIdentical=*/false, &reason) ==
      os::OutputResult::Failed) {
    err << "zembra-tp: cannot write '" << platform::Printable(path) << "': " << reason << '\n';
    return kCannotWrite;
  }
  return kOk;
}

}  // namespace zembra_cli
