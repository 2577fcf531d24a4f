// .xlsx files as Excel, LibreOffice and libxlsxwriter write them, and the
// parts of the format a hand-made fixture shows best.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "support/fuzz_seeds.h"
#include "support/sheet_dump.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "workbook/error.h"
#include "workbook/workbook.h"

namespace {

using test_support::DumpSheet;
using test_support::SheetNames;
using test_support::XlsxLayout;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

class XlsxReader : public ::testing::Test {
 protected:
  // Each call writes to the same case.xlsx in this test's temporary directory, so a later Write
  // replaces the file an earlier one made; WhatRecentExcelWritesAroundTheSheets depends on this
  // when it flips date1904 and writes again.
  std::string Write(const XlsxLayout& layout) {
    const std::string path = (dir_.path() / "case.xlsx").string();
    test_support::WriteXlsx(path, layout);
    return path;
  }
  // The one sheet is named Sheet1 and holds sheetData as its rows, with the other two layout
  // strings left empty.
  std::string WriteSimple(const std::string& sheetData, const std::string& sst = "") {
    XlsxLayout layout;
    layout.sheets = {{"Sheet1", sheetData, "", ""}};
    layout.sharedStrings = sst;
    return Write(layout);
  }
  TempDir dir_;
};

// workbook_close must succeed before reading, so ASSERT_EQ stops the test there if it fails. Row 0
// becomes the header. The datetime 2014-03-06 12:00 is expected back as serial 41704.5. Each
// formula cell is read by its cached result (5150 and "V"), not by its formula text.
TEST_F(XlsxReader, ReadsWhatLibxlsxwriterWrites) {
  const std::string path = (dir_.path() / "real.xlsx").string();
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Ku band");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd hh:mm");
  worksheet_write_string(ws, 0, 0, "ProgName(SateName)", nullptr);
  worksheet_write_string(ws, 0, 1, "Fre(Longitude)", nullptr);
  worksheet_write_string(ws, 1, 0, "#中星6B", nullptr);
  worksheet_write_number(ws, 1, 1, 10600.9, nullptr);
  worksheet_write_boolean(ws, 2, 0, 1, nullptr);
  lxw_datetime when = {2014, 3, 6, 12, 0, 0};
  worksheet_write_datetime(ws, 2, 1, &when, date);
  worksheet_write_formula_num(ws, 3, 0, "=5000+150", nullptr, 5150);
  worksheet_write_formula_str(ws, 3, 1, "=\"V\"", nullptr, "V");
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

  EXPECT_EQ(SheetNames(path), Names{"Ku band"});
  const auto dump = DumpSheet(path);
  EXPECT_EQ(dump.columns, (Names{"ProgName(SateName)", "Fre(Longitude)"}));
  EXPECT_EQ(dump.rows, (Rows{{"t:#中星6B", "n:10600.9"}, {"b:1", "d:41704.5"}, {"n:5150", "t:V"}}));
}

TEST_F(XlsxReader, StringsSharedInlineRichPhoneticAndEscaped) {
  // Index 1 joins its runs into "rich". Index 2 drops its phonetic rPh text, keeping only 漢字. In
  // index 3, xml:space keeps the leading blank, _x000D__x000A_ becomes CR LF, and _x005F_ is an
  // escaped underscore, so the literal "_x0041_" survives. The two surrogate escapes combine into
  // U+1F4E1.
  const std::string sst =
      "<si><t>plain</t></si>"
      "<si><r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r></si>"
      "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t xml:space=\"preserve\"> a_x000D__x000A_b _x005F_x0041_ _xD83D__xDCE1_</t></si>";
  // Row 2 checks inline text, inline runs joined into "line", a str formula's cached value with
  // _x0020_ read as a space, and a shared-string cell with an empty <v>, which comes out as an
  // empty cell.
  const auto path = WriteSimple(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>in</t></is></c>"
      "<c r=\"B2\" t=\"inlineStr\"><is><r><t>li</t></r><r><t>ne</t></r></is></c>"
      "<c r=\"C2\" t=\"str\"><f>A2</f><v>formula_x0020_text</v></c>"
      "<c r=\"D2\" t=\"s\"><v></v></c></row>",
      sst);
  const auto dump = DumpSheet(path);
  EXPECT_EQ(dump.columns, (Names{"plain", "rich", "漢字", " a\r\nb _x0041_ \U0001F4E1"}));
  EXPECT_EQ(dump.rows, (Rows{{"t:in", "t:line", "t:formula text", ""}}));
}

// A namespace declaration is no attribute (xmlns:r is not the cell's r), nor
// is an attribute of another namespace (o:t is not the cell's t), and an
// <is> in a cell of another type is not the next inline cell's text.
TEST_F(XlsxReader, DeclarationsAndStrayInlineTextStayWhereTheyAre) {
  // Row 1 has no references, so its four cells take A1 to D1 in turn. In row 2, C2 has the default
  // numeric type, so its stray <is> is ignored and its <v> gives n:1, while D2 still gets its own
  // "d". In row 3, o:t and o:r are ignored, so A3 stays an inline string at A3.
  const auto path = WriteSimple(
      "<row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>b</t>"
      "</is></c><c t=\"inlineStr\"><is><t>c</t></is></c><c t=\"inlineStr\"><is><t>d</t></is>"
      "</c></row>"
      "<row r=\"2\"><c r=\"B2\" xmlns:r=\"urn:x\" t=\"inlineStr\"><is><t>b</t></is></c>"
      "<c r=\"C2\"><is><t>stray</t></is><v>1</v></c>"
      "<c r=\"D2\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\" xmlns:o=\"urn:o\" o:t=\"n\" o:r=\"C3\">"
      "<is><t>TPname</t></is></c></row>");
  const auto dump = DumpSheet(path);
  EXPECT_EQ(dump.rows, (Rows{{"", "t:b", "n:1", "t:d"}, {"t:TPname", "", "", ""}}));
}

TEST_F(XlsxReader, NumbersBooleansErrorsAndDatesByFormat) {
  XlsxLayout layout;
  layout.numFmts =
      "<numFmt numFmtId=\"164\" formatCode=\"[Red]&quot;Date: &quot;yyyy\\-mm\\-dd\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"&quot;d&quot;0.00\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"0.00E+00\"/>"
      "<numFmt numFmtId=\"167\" formatCode=\"[h]:mm\"/>"
      "<numFmt numFmtId=\"168\" formatCode=\"[$-409]General\"/>";
  // A cell's s attribute indexes this list: s=1 is built-in 14, s=7 is built-in 22, and s=2 to s=6
  // are the custom formats 164 to 168. s=99 is past the end, so H3 stays a plain number, n:5.
  layout.cellXfNumFmts = {0, 14, 164, 165, 166, 167, 168, 22};
  layout.sheets = {
      {"S",
       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>h</t></is></c></row>"
       "<row r=\"2\"><c r=\"A2\"><v>12345</v></c><c r=\"B2\" t=\"n\"><v>-0.5</v></c>"
       "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"b\"><v>0</v></c>"
       "<c r=\"E2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"F2\" t=\"e\"><v>#N/A</v></c>"
       "<c r=\"G2\" t=\"d\"><v>2014-03-06T12:00:00</v></c></row>"
       "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>41704</v></c><c r=\"B3\" s=\"2\"><v>41704.5</v></c>"
       "<c r=\"C3\" s=\"3\"><v>2</v></c><c r=\"D3\" s=\"4\"><v>3</v></c>"
       "<c r=\"E3\" s=\"5\"><v>1.5</v></c><c r=\"F3\" s=\"6\"><v>4</v></c>"
       "<c r=\"G3\" s=\"7\"><v>10</v></c><c r=\"H3\" s=\"99\"><v>5</v></c></row>",
       "<dimension ref=\"A1:H3\"/>", ""}};
  const auto dump = DumpSheet(Write(layout));
  // The codes follow BIFF's error codes: #DIV/0! gives 7 as in the BOOLERR case of the xls test,
  // and #N/A gives 42. A t="d" ISO time becomes the serial 41704.5. Quoted literals, color tags
  // and backslash escapes do not hide the date in 164. A quoted "d" in 165 does not make it a
  // date. [h]:mm is read as a date. A locale prefix before General is not.
  EXPECT_EQ(dump.rows,
            (Rows{{"n:12345", "n:-0.5", "b:1", "b:0", "e:7", "e:42", "d:41704.5", ""},
                  {"d:41704", "d:41704.5", "n:2", "n:3", "d:1.5", "n:4", "d:11", "n:5"}}));
  EXPECT_EQ(dump.columns[1], "F2") << "an empty header cell is named F + its position";
}

TEST_F(XlsxReader, The1904DateSystemShiftsDates) {
  XlsxLayout layout;
  layout.date1904 = true;
  layout.cellXfNumFmts = {0, 14};
  layout.sheets = {
      {"S",
       "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>40242</v></c></row>"
       "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1</v></c></row>",
       "", ""}};
  // The 1904 system is 1462 days after the 1900 one, so 0 gives 1462, 40242 gives 41704 and 1
  // gives 1463. A header cell's date is named by its shifted serial.
  const auto dump = DumpSheet(Write(layout));
  EXPECT_EQ(dump.columns, (Names{"1462", "41704"}));
  EXPECT_EQ(dump.rows, (Rows{{"d:1463", ""}}));
}

// What Excel 2013 and later write: a second workbookPr of another namespace
// in extLst, sheet entries without a relationship (VBA modules, dialogs);
// and a time of day, which has no date to shift.
TEST_F(XlsxReader, WhatRecentExcelWritesAroundTheSheets) {
  // Module1 has an empty r:id and Dialog has none, so neither is listed; only S appears. The
  // second workbookPr in extLst does not switch date1904 back off, as the 1463 expected below
  // shows.
  XlsxLayout layout;
  layout.date1904 = true;
  layout.numFmts = "<numFmt numFmtId=\"164\" formatCode=\"h:mm\"/>";
  layout.cellXfNumFmts = {0, 14, 164};
  layout.extraSheets =
      "<sheet name=\"Module1\" sheetId=\"9\" r:id=\"\"/><sheet name=\"Dialog\" sheetId=\"10\"/>";
  layout.workbookExtLst =
      "<extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\" "
      "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
      "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst>";
  layout.sheets = {{"S",
                    "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c>"
                    "<c r=\"B1\" s=\"2\"><v>0.4583</v></c></row>",
                    "", ""}};
  const std::string path = Write(layout);
  test_support::KeepAsFuzzSeed(path, "excel-2013-workbook-parts.xlsx");
  EXPECT_EQ(SheetNames(path), Names{"S"});
  EXPECT_EQ(DumpSheet(path).columns, (Names{"1463", "1462.4583"}));
  layout.date1904 = false;
  // In the 1900 system the date serial 1 is expected as 2, while 0.4583 under h:mm stays as it is.
  EXPECT_EQ(DumpSheet(Write(layout)).columns, (Names{"2", "0.4583"})) << "11:00, not a day later";
}

// Generators that write a row twice or rows out of order: the cells go
// where their references put them, as Excel reads them.
TEST_F(XlsxReader, RowsRepeatedOrOutOfOrderArePutTogether) {
  // Rows come out sorted by reference. B1 joins the earlier row 1, and A1's second value, 99, is
  // dropped.
  const std::string path = WriteSimple(
      "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
      "<row r=\"1\"><c r=\"B1\"><v>10</v></c><c r=\"A1\"><v>99</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>");
  test_support::KeepAsFuzzSeed(path, "rows-repeated-and-out-of-order.xlsx");
  const auto dump = DumpSheet(path);
  EXPECT_EQ(dump.columns, (Names{"1", "10"})) << "a cell given twice keeps its first value";
  EXPECT_EQ(dump.rows, (Rows{{"n:2", ""}, {"n:3", ""}}));
}

TEST_F(XlsxReader, RowsAndCellsWithoutReferencesFollowTheirPredecessors) {
  // A row without r follows the previous row, and a cell without r follows the previous cell, so
  // the last cell of row 2 lands in E2. The row after row 5 is row 6. With only two header cells,
  // D2 and E2 are not reported, and rows 3 and 4 come out empty.
  const auto dump = DumpSheet(WriteSimple(
      "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>b</t></is></c></row>"
      "<row><c><v>1</v></c><c r=\"D2\"><v>4</v></c><c><v>5</v></c></row>"
      "<row r=\"5\"><c r=\"B5\"><v>2</v></c></row><row><c><v>6</v></c></row>"));
  EXPECT_EQ(dump.columns, (Names{"a", "b"}));
  EXPECT_EQ(dump.rows, (Rows{{"n:1", ""}, {"", ""}, {"", ""}, {"", "n:2"}, {"n:6", ""}}));
}

TEST_F(XlsxReader, HeaderIsTheFirstRowWithAValueAndTrailingEmptyRowsDoNotCount) {
  XlsxLayout layout;
  // Row 1 has no cells, so row 3 is the header. The dimension B1:E9 gives four columns, B to E.
  // Empty header cells are named F plus their 1-based position (F1, F3, F4). Row 8 holds only a
  // styled empty cell and row 9 none, so the data ends at row 7.
  layout.sheets = {
      {"S",
       "<row r=\"1\" ht=\"20\"/><row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>x</t></is></c>"
       "<c r=\"D3\" s=\"0\"/></row>"
       "<row r=\"4\"><c r=\"B4\"><v>1</v></c></row><row r=\"7\"><c r=\"C7\"><v>2</v></c></row>"
       "<row r=\"8\"><c r=\"C8\" s=\"0\"/></row><row r=\"9\" ht=\"20\"/>",
       "<dimension ref=\"B1:E9\"/>", ""}};
  const auto dump = DumpSheet(Write(layout));
  EXPECT_EQ(dump.columns, (Names{"F1", "x", "F3", "F4"}));
  EXPECT_EQ(dump.rows,
            (Rows{{"n:1", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"", "n:2", "", ""}}));
}

TEST_F(XlsxReader, StrictNamespacesAndAbsoluteTargets) {
  // The sheet is found with strict namespaces and absolute relationship targets. Its shared string
  // becomes the header, leaving one data row.
  XlsxLayout layout;
  layout.strict = true;
  layout.absoluteTargets = true;
  layout.sheets = {{"Strict",
                    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c "
                    "r=\"A2\"><v>7</v></c></row>",
                    "", ""}};
  layout.sharedStrings = "<si><t>head</t></si>";
  const auto path = Write(layout);
  EXPECT_EQ(SheetNames(path), Names{"Strict"});
  EXPECT_EQ(DumpSheet(path).rows, Rows{{"n:7"}});
}

// A relationship id given twice is the first relationship of that id.
TEST_F(XlsxReader, SheetsInWorkbookOrderHiddenIncludedChartSheetsLeftOut) {
  // Alpha is hidden yet listed, and the order follows the workbook, not the names. Chart1's
  // relationship is of chartsheet type, so it is left out.
  XlsxLayout layout;
  layout.sheets = {{"Zeta", "", "", ""}, {"Alpha", "", "", "hidden"}};
  layout.extraSheets = "<sheet name=\"Chart1\" sheetId=\"9\" r:id=\"rIdC\"/>";
  layout.extraWorkbookRels =
      "<Relationship Id=\"rIdC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
      "<Relationship Id=\"rIdS1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>";
  EXPECT_EQ(SheetNames(Write(layout)), (Names{"Zeta", "Alpha"}));
}

TEST_F(XlsxReader, EmptySheetHasNoColumnsAndNoRows) {
  // A sheet with no rows yields an empty header and no data rows rather than an error.
  const auto dump = DumpSheet(WriteSimple(""));
  EXPECT_TRUE(dump.columns.empty());
  EXPECT_TRUE(dump.rows.empty());
}

}  // namespace
