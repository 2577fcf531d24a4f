// BIFF records as Excel writes them, each shown by a crafted workbook.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "os/system.h"
#include "support/biff_writer.h"
#include "support/fuzz_seeds.h"
#include "support/sheet_dump.h"
#include "support/temp_dir.h"
#include "workbook/error.h"
#include "workbook/workbook.h"

namespace {

using namespace test_support;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

std::string Cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf = 0) {
  return U16(row) + U16(col) + U16(xf);
}

class XlsReader : public ::testing::Test {
 protected:
  std::string Write(const std::string& stream, const std::string& streamName = "Workbook") {
    const std::string path = (dir_.path() / "case.xls").string();
    WriteOle2(path, streamName, stream);
    return path;
  }
  TempDir dir_;
};

TEST_F(XlsReader, CellRecordsOfEveryKind) {
  BiffStream globals;
  globals.Record(0x041E, U16(164) + U16(10) + U8(0) + "yyyy-mm-dd");  // FORMAT
  globals.Record(0x00E0, U16(0) + U16(0) + std::string(16, '\0'));    // XF 0: General
  globals.Record(0x00E0, U16(0) + U16(164) + std::string(16, '\0'));  // XF 1: custom date
  globals.Record(0x00E0, U16(0) + U16(14) + std::string(16, '\0'));   // XF 2: built-in date
  globals.Record(0x00FC, U32(2) + U32(2) + Biff8String("Case") + Biff8String("Value"));  // SST
  BiffStream sheet;
  sheet.Record(0x0200, U32(0) + U32(4) + U16(0) + U16(4));  // DIMENSIONS: A..D
  sheet.Record(0x00FD, Cell(0, 0) + U32(0)).Record(0x00FD, Cell(0, 1) + U32(1));
  sheet.Record(0x0203, Cell(1, 0) + F64(10600.9));                                 // NUMBER
  sheet.Record(0x027E, Cell(1, 1) + U32((5150u << 2) | 2));                        // RK integer
  sheet.Record(0x00BD, U16(2) + U16(0) + U16(0) + U32((123u << 2) | 3) + U16(2) +  // MULRK
                           U32(0x40E45D00u) + U16(1));  // 1.23 and the double 41704 as a date
  sheet.Record(0x0205, Cell(2, 2) + U8(1) + U8(0));     // BOOLERR true
  sheet.Record(0x0205, Cell(2, 3) + U8(0x07) + U8(1));  // BOOLERR #DIV/0!
  const std::string stringResult = U8(0) + U8(0) + U8(0) + U8(0) + U8(0) + U8(0) + U16(0xFFFF);
  sheet.Record(0x0006, Cell(3, 0) + stringResult + U16(0) + U32(0) + U16(0));  // FORMULA -> text
  sheet.Record(0x04BC, std::string(8, '\0'));  // a shared formula between FORMULA and STRING
  sheet.Record(0x0207, Biff8String("#Sat"));   // STRING
  sheet.Record(0x0006, Cell(3, 1, 2) + F64(41704.5) + U16(0) + U32(0) + U16(0));  // FORMULA -> date
  sheet.Record(0x0006, Cell(3, 2) + U8(1) + U8(0) + U8(1) + U8(0) + U8(0) + U8(0) + U16(0xFFFF) +
                           U16(0) + U32(0) + U16(0));  // FORMULA -> boolean
  sheet.Record(0x0006, Cell(3, 3) + U8(3) + std::string(5, '\0') + U16(0xFFFF) + U16(0) + U32(0) +
                           U16(0));                         // FORMULA -> empty string
  sheet.Record(0x0201, Cell(4, 0));                         // BLANK
  sheet.Record(0x0204, Cell(5, 0) + Biff8String("label"));  // LABEL
  const auto path = Write(Biff8Workbook(globals.bytes(), "Cells", sheet.bytes()));
  EXPECT_EQ(SheetNames(path), Names{"Cells"});
  const auto dump = DumpSheet(path);
  EXPECT_EQ(dump.columns, (Names{"Case", "Value", "F3", "F4"}));
  EXPECT_EQ(dump.rows, (Rows{{"n:10600.9", "n:5150", "", ""},
                             {"n:1.23", "d:41704", "b:1", "e:7"},
                             {"t:#Sat", "d:41704.5", "b:1", ""},
                             {"", "", "", ""},
                             {"t:label", "", "", ""}}));
}

TEST_F(XlsReader, SharedStringsSplitAcrossContinueRecords) {
  // "ABCDEF": three 8-bit characters, then a CONTINUE that starts with a new
  // flags byte and carries the rest as 16-bit characters; then "中星" whole
  // in the CONTINUE, and a rich string whose runs cross the next boundary.
  BiffStream globals;
  globals.Record(0x00FC, U32(3) + U32(3) + U16(6) + U8(0) + "ABC");
  globals.Record(0x003C, U8(1) + U16('D') + U16('E') + U16('F') + U16(2) + U8(1) + U16(0x4E2D) +
                             U16(0x661F) + U16(1) + U8(0x08) + U16(1) + "x" + U16(0));
  globals.Record(0x003C, U16(0));  // the rest of the rich-text run
  BiffStream sheet;
  sheet.Record(0x00FD, Cell(0, 0) + U32(0)).Record(0x00FD, Cell(0, 1) + U32(1));
  sheet.Record(0x00FD, Cell(0, 2) + U32(2));
  const auto dump = DumpSheet(Write(Biff8Workbook(globals.bytes(), "S", sheet.bytes())));
  EXPECT_EQ(dump.columns, (Names{"ABCDEF", "中星", "x"}));
}

// What real files hold that the records above do not show: a formula's long
// text result in CONTINUE records, a string whose CONTINUE holds nothing but
// its flags byte, and a damaged number format, which costs only its cells'
// formatting.
TEST_F(XlsReader, RecordsAsRealFilesSplitAndDamageThem) {
  const std::string textResult = U8(0) + U8(0) + U8(0) + U8(0) + U8(0) + U8(0) + U16(0xFFFF);
  struct Case {
    const char* name;
    std::string globals, sheet;
    Names header;
  };
  const Case cases[] = {
      {"a STRING record continued",
       "",
       BiffStream()
           .Record(0x0006, Cell(0, 0) + textResult + U16(0) + U32(0) + U16(0))
           .Record(0x0207, U16(6) + U8(0) + "abc")
           .Record(0x003C, U8(0) + "def")
           .bytes(),
       {"abcdef"}},
      {"a CONTINUE with only a flags byte",
       BiffStream()
           .Record(0x00FC, U32(1) + U32(1) + U16(5) + U8(0) + "AB")
           .Record(0x003C, U8(1))
           .Record(0x003C, U8(0) + "CDE")
           .bytes(),
       BiffStream().Record(0x00FD, Cell(0, 0) + U32(0)).bytes(),
       {"ABCDE"}},
      {"a FORMAT record one character short",
       BiffStream()
           .Record(0x041E, U16(164) + U16(11) + U8(0) + "yyyy-mm-dd")
           .Record(0x00E0, U16(0) + U16(164) + std::string(16, '\0'))
           .bytes(),
       BiffStream().Record(0x0203, Cell(0, 0) + F64(41704)).bytes(),
       {"41704"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(Biff8Workbook(c.globals, "S", c.sheet));
    EXPECT_EQ(DumpSheet(path).columns, c.header);
    std::string seed = c.name;
    std::replace(seed.begin(), seed.end(), ' ', '-');
    KeepAsFuzzSeed(path, seed + ".xls");
  }
}

// Report generators write a column at a time: the cells go to their rows.
TEST_F(XlsReader, CellsWrittenAColumnAtATimeGoToTheirRows) {
  BiffStream sheet;
  for (std::uint16_t row = 0; row < 3; ++row) sheet.Record(0x0203, Cell(row, 0) + F64(row + 1));
  sheet.Record(0x0204, Cell(0, 1) + Biff8String("b"));
  sheet.Record(0x0203, Cell(1, 1) + F64(20));
  const std::string path = Write(Biff8Workbook("", "S", sheet.bytes()));
  KeepAsFuzzSeed(path, "cells-a-column-at-a-time.xls");
  const auto dump = DumpSheet(path);
  EXPECT_EQ(dump.columns, (Names{"1", "b"}));
  EXPECT_EQ(dump.rows, (Rows{{"n:2", "n:20"}, {"n:3", ""}}));
}

TEST_F(XlsReader, DateMode1904) {
  BiffStream globals;
  globals.Record(0x0022, U16(1));
  globals.Record(0x00E0, U16(0) + U16(14) + std::string(16, '\0'));
  BiffStream sheet;
  sheet.Record(0x0203, Cell(0, 0) + F64(0));
  EXPECT_EQ(DumpSheet(Write(Biff8Workbook(globals.bytes(), "S", sheet.bytes()))).columns,
            Names{"1462"});
}

TEST_F(XlsReader, Biff5WithItsCodePage) {
  // Excel 95: byte strings in the workbook's code page (here 1251, Cyrillic).
  const std::string bof = U16(0x0500) + U16(0x0005) + U32(0);
  BiffStream globals;
  globals.Record(0x0809, bof);
  globals.Record(0x0042, U16(1251));
  const std::size_t patchAt = globals.size() + 4;
  globals.Record(0x0085, U32(0) + U8(0) + U8(0) + U8(4) + "\xCB\xE8\xF1\xF2");  // "Лист"
  globals.Record(0x000A, "");
  globals.bytes().replace(patchAt, 4, U32(static_cast<std::uint32_t>(globals.size())));
  BiffStream sheet;
  sheet.Record(0x0809, U16(0x0500) + U16(0x0010) + U32(0));
  sheet.Record(0x0204, Cell(0, 0) + U16(5) + "\xD1\xEF\xF3\xF2\xED");  // "Спутн"
  sheet.Record(0x000A, "");
  const auto path = Write(globals.bytes() + sheet.bytes(), "Book");
  EXPECT_EQ(SheetNames(path), Names{"Лист"});
  EXPECT_EQ(DumpSheet(path).columns, Names{"Спутн"});
}

// Mac code pages are read with their own converter; one this system has
// none for is an error, never text decoded as another page.
TEST_F(XlsReader, Biff5MacCodePagesOrAClearRefusal) {
  const auto book = [&](std::uint16_t codePage) {
    BiffStream globals;
    globals.Record(0x0809, U16(0x0500) + U16(0x0005) + U32(0));
    globals.Record(0x0042, U16(codePage));
    const std::size_t patchAt = globals.size() + 4;
    globals.Record(0x0085, U32(0) + U8(0) + U8(0) + U8(1) + "S");
    globals.Record(0x000A, "");
    globals.bytes().replace(patchAt, 4, U32(static_cast<std::uint32_t>(globals.size())));
    BiffStream sheet;
    sheet.Record(0x0809, U16(0x0500) + U16(0x0010) + U32(0));
    sheet.Record(0x0204, Cell(0, 0) + U16(4) + "\x84\x88\xAB\xEA");  // Mac CE: ĄąęÍ
    sheet.Record(0x000A, "");
    return Write(globals.bytes() + sheet.bytes(), "Book");
  };
  EXPECT_EQ(DumpSheet(book(10029)).columns, Names{"ĄąęÍ"});
  KeepAsFuzzSeed(book(10029), "biff5-mac-central-european.xls");
  // Mac Greek: Windows converts it, glibc has no converter and says so.
  if (os::kWindows) {
    EXPECT_EQ(DumpSheet(book(10006)).columns.size(), 1u);
    return;
  }
  try {
    DumpSheet(book(10006));
    ADD_FAILURE() << "no error";
  } catch (const workbook::Error& e) {
    EXPECT_EQ(e.kind(), workbook::Error::Kind::Unsupported);
    EXPECT_NE(std::string(e.what()).find("code page 10006"), std::string::npos) << e.what();
  }
}

// Excel 2, 3 and 4 worksheets: a bare record stream, no OLE2 container,
// cells by their own records, dates by their formats, text in the code page.
TEST_F(XlsReader, Excel2To4WorksheetsAreOneTable) {
  const auto write = [&](const std::string& stream) {
    const std::string path = (dir_.path() / "old.xls").string();
    std::ofstream(path, std::ios::binary) << stream;
    return path;
  };
  const std::string attr = U8(0) + U8(1) + U8(0);  // BIFF2 cell attributes: format 1
  const std::string plain = U8(0) + U8(0) + U8(0);
  const std::string textResult = U8(0) + U8(0) + U8(0) + U8(0) + U8(0) + U8(0) + U16(0xFFFF);
  const std::string biff2 =
      BiffStream()
          .Record(0x0009, U16(0x0002) + U16(0x0010))
          .Record(0x0042, U16(1251))
          .Record(0x001E, U8(7) + "General")
          .Record(0x001E, U8(10) + "yyyy-mm-dd")
          .Record(0x0004, Cell(0, 0).substr(0, 4) + plain + U8(4) + "\xCB\xE8\xF1\xF2")  // Лист
          .Record(0x0004, Cell(0, 1).substr(0, 4) + plain + U8(1) + "d")
          .Record(0x0002, Cell(1, 0).substr(0, 4) + plain + U16(5150))
          .Record(0x0003, Cell(1, 1).substr(0, 4) + attr + F64(41704))
          .Record(0x0006, Cell(2, 0).substr(0, 4) + plain + textResult + U8(0) + U8(0))
          .Record(0x0007, U8(4) + "#Sat")
          .Record(0x0005, Cell(2, 1).substr(0, 4) + plain + U8(1) + U8(0))
          .Record(0x000A, "")
          .bytes();
  KeepAsFuzzSeed(write(biff2), "excel2-worksheet.xls");
  auto dump = DumpSheet(write(biff2));
  EXPECT_EQ(SheetNames((dir_.path() / "old.xls").string()), Names{"Sheet1"});
  EXPECT_EQ(dump.columns, (Names{"Лист", "d"}));
  EXPECT_EQ(dump.rows, (Rows{{"n:5150", "d:41704"}, {"t:#Sat", "b:1"}}));

  // BIFF3 and 4: XF records map cells to formats; 1904 dates; cells in any order.
  for (const std::uint16_t bof : {0x0209, 0x0409}) {
    SCOPED_TRACE(bof);
    BiffStream s;
    s.Record(bof, U16(0) + U16(0x0010) + U16(0));
    s.Record(0x0022, U16(1));
    if (bof == 0x0209) {
      s.Record(0x001E, U8(7) + "General").Record(0x001E, U8(10) + "yyyy-mm-dd");
    } else {
      s.Record(0x041E, U16(0) + U8(7) + "General").Record(0x041E, U16(1) + U8(10) + "yyyy-mm-dd");
    }
    const std::uint16_t xfRecord = bof == 0x0209 ? 0x0243 : 0x0443;
    s.Record(xfRecord, U8(0) + U8(0) + std::string(10, '\0'));  // XF 0: General
    s.Record(xfRecord, U8(0) + U8(1) + std::string(10, '\0'));  // XF 1: the date
    s.Record(0x027E, Cell(1, 0) + U32((5150u << 2) | 2));
    s.Record(0x0204, Cell(0, 0) + U16(1) + "h").Record(0x0204, Cell(0, 1) + U16(1) + "i");
    s.Record(0x0203, Cell(1, 1, 1) + F64(0));
    s.Record(0x000A, "");
    KeepAsFuzzSeed(write(s.bytes()),
                   "excel" + std::to_string(bof >> 8 == 2 ? 3 : 4) + "-worksheet.xls");
    dump = DumpSheet(write(s.bytes()));
    EXPECT_EQ(dump.columns, (Names{"h", "i"}));
    EXPECT_EQ(dump.rows, (Rows{{"n:5150", "d:1462"}}));
  }
  // Excel 2-4 formats are numbered by their place in the file, whatever
  // BIFF4's two leading bytes hold, and none is built in: index 28 here is
  // "#,##0" with blanks, not BIFF8's built-in date 28.
  {
    BiffStream s;
    s.Record(0x0409, U16(0) + U16(0x0010) + U16(0));
    for (int k = 0; k < 28; ++k) s.Record(0x041E, U16(0) + U8(7) + "General");
    s.Record(0x041E, U16(0) + U8(9) + "#,##0\"  \"");
    s.Record(0x041E, U16(0) + U8(8) + "d.m.yyyy");
    s.Record(0x0443, U8(0) + U8(28) + std::string(10, '\0'));  // XF 0: format 28
    s.Record(0x0443, U8(0) + U8(29) + std::string(10, '\0'));  // XF 1: the date
    s.Record(0x0443, U8(0) + U8(30) + std::string(10, '\0'));  // XF 2: no such format
    s.Record(0x0204, Cell(0, 0) + U16(1) + "n").Record(0x0204, Cell(0, 1) + U16(1) + "d");
    s.Record(0x0204, Cell(0, 2) + U16(1) + "x");
    s.Record(0x0203, Cell(1, 0, 0) + F64(10600));
    s.Record(0x0203, Cell(1, 1, 1) + F64(41704));
    s.Record(0x0203, Cell(1, 2, 2) + F64(14));
    s.Record(0x000A, "");
    KeepAsFuzzSeed(write(s.bytes()), "excel4-formats-by-position.xls");
    dump = DumpSheet(write(s.bytes()));
    EXPECT_EQ(dump.rows, (Rows{{"n:10600", "d:41704", "n:14"}}));
  }
  try {
    workbook::OpenWorkbook(os::ByteSource::OpenFile(
        write(BiffStream().Record(0x0409, U16(0) + U16(0x0100) + U16(0)).bytes())));
    ADD_FAILURE() << "no error";
  } catch (const workbook::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Excel 4 workbooks"), std::string::npos) << e.what();
  }
}

TEST_F(XlsReader, ChartSheetsAreLeftOutAndEmbeddedChartsSkipped) {
  BiffStream sheet;
  sheet.Record(0x0809, U16(0x0600) + U16(0x0020) + std::string(12, '\0'));  // embedded chart
  sheet.Record(0x0203, Cell(0, 5) + F64(99));  // a chart's own record, not a cell of the sheet
  sheet.Record(0x000A, "");
  sheet.Record(0x0203, Cell(0, 0) + F64(1));
  BiffStream globals;
  globals.Record(0x0085, U32(0) + U8(0) + U8(2) + Biff8String("Chart1", false));
  const auto path = Write(Biff8Workbook(globals.bytes(), "Data", sheet.bytes()));
  EXPECT_EQ(SheetNames(path), Names{"Data"});
  EXPECT_EQ(DumpSheet(path).columns, Names{"1"});
}

}  // namespace
