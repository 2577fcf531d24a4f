// A sheet's cursor owns (or shares) everything it reads from: the workbook
// may go first, in any format, and the cursor reads on (ASan checks it).
#include <gtest/gtest.h>

#include <fstream>

#include "support/biff_writer.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "workbook/workbook.h"

namespace {

using namespace test_support;

// Reads the sheet after its workbook is gone; returns its rows' first cells.
std::vector<std::string> ReadAfterTheWorkbookIsGone(const std::string& path) {
  auto book = workbook::OpenWorkbook(os::ByteSource::OpenFile(path));
  std::unique_ptr<workbook::SheetCursor> cursor = book->OpenSheet(0);
  book.reset();
  std::vector<std::string> firsts;
  workbook::Row row;
  while (cursor->Next(row)) {
    const workbook::Cell& cell = row.cells.front().cell;
    firsts.push_back(cell.type == workbook::CellType::Text ? cell.text
                                                           : std::to_string(cell.number));
  }
  return firsts;
}

TEST(CursorLifetime, EveryFormatReadsOnAfterItsWorkbookIsGone) {
  TempDir dir;
  // .xlsx large enough to stream (not read whole), with a shared string and
  // a date style, which live in the workbook's parts.
  XlsxLayout layout;
  layout.sharedStrings = "<si><t>shared</t></si>";
  layout.cellXfNumFmts = {0, 14};
  std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  for (int r = 2; r < 120000; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
            "\" s=\"1\"><v>61</v></c></row>";
  }
  layout.sheets = {{"S", rows, "", ""}};
  const std::string xlsx = (dir.path() / "big.xlsx").string();
  WriteXlsx(xlsx, layout);
  const auto xlsxRows = ReadAfterTheWorkbookIsGone(xlsx);
  ASSERT_EQ(xlsxRows.size(), 119999u);
  EXPECT_EQ(xlsxRows.front(), "shared");
  EXPECT_EQ(xlsxRows.back(), std::to_string(61.0));

  // .xls in Excel's order (streamed), with the shared strings of its globals.
  const std::string xls = (dir.path() / "book.xls").string();
  WriteOle2(
      xls, "Workbook",
      Biff8Workbook(BiffStream().Record(0x00FC, U32(1) + U32(1) + Biff8String("sst")).bytes(), "S",
                    BiffStream()
                        .Record(0x00FD, U16(0) + U16(0) + U16(0) + U32(0))
                        .Record(0x0203, U16(1) + U16(0) + U16(0) + F64(2))
                        .bytes()));
  EXPECT_EQ(ReadAfterTheWorkbookIsGone(xls),
            (std::vector<std::string>{"sst", std::to_string(2.0)}));

  // .ods, and a bare Excel 2 worksheet.
  const std::string ods = (dir.path() / "book.ods").string();
  WriteZip(ods, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                 {"content.xml",
                  "<office:document-content "
                  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                  "<office:spreadsheet><table:table table:name=\"T\"><table:table-row>"
                  "<table:table-cell office:value-type=\"string\"><text:p>ods</text:p>"
                  "</table:table-cell></table:table-row></table:table></office:spreadsheet>"
                  "</office:body></office:document-content>"}});
  EXPECT_EQ(ReadAfterTheWorkbookIsGone(ods), std::vector<std::string>{"ods"});
  const std::string biff2 = (dir.path() / "old.xls").string();
  std::ofstream(biff2, std::ios::binary)
      << BiffStream()
             .Record(0x0009, U16(2) + U16(0x0010))
             .Record(0x0004, U16(0) + U16(0) + U8(0) + U8(0) + U8(0) + U8(3) + "old")
             .Record(0x000A, "")
             .bytes();
  EXPECT_EQ(ReadAfterTheWorkbookIsGone(biff2), std::vector<std::string>{"old"});
}

}  // namespace
