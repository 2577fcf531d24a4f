// OpenDocument spreadsheets: what content.xml can say, and what it must not
// be able to do.
#include <gtest/gtest.h>

#include "support/fuzz_seeds.h"
#include "support/sheet_dump.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "workbook/error.h"
#include "workbook/table.h"

namespace {

using test_support::DumpSheet;
using test_support::SheetNames;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Test fixture that builds a fresh .ods in a temporary directory for each test, so a test can
// state only its tables and read the result back through the workbook reader.
class OdsReader : public ::testing::Test {
 protected:
  // An .ods whose spreadsheet holds the given tables (their XML).
  std::string Write(const std::string& tables) {
    // Every call writes the same file name, so a test that calls Write more than once must read
    // each file before the next call; files a test needs side by side use their own names, as
    // locked.ods and dtd.ods do.
    const std::string path = (dir_.path() / "case.ods").string();
    // The archive holds only a mimetype entry and content.xml; the tables are spliced between the
    // office:spreadsheet tags, so they may use only the office, table, text, draw and calcext
    // prefixes declared here.
    test_support::WriteZip(
        path,
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml",
          "<?xml version=\"1.0\"?><office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
          "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
          "<office:body><office:spreadsheet>" +
              tables + "</office:spreadsheet></office:body></office:document-content>"}});
    return path;
  }
  TempDir dir_;
};

// Attributes and content go in as given, unescaped; an empty content still gives an open and a
// close tag, which the reader must treat like a self-closed cell.
std::string Cell(const std::string& attributes, const std::string& content = "") {
  return "<table:table-cell " + attributes + ">" + content + "</table:table-cell>";
}
// A string cell with one paragraph; the text is inserted raw, so a caller writes '&' as "&amp;"
// itself.
std::string Text(const std::string& text) {
  return Cell("office:value-type=\"string\"", "<text:p>" + text + "</text:p>");
}

// The first row, nine repeated "h" cells, is the header; the second row checks that a typed cell's
// office:value is read, not its shown text "10,600.90", and that an explicit office:string-value
// wins over the paragraph "shown".
TEST_F(OdsReader, ValueTypesAndTexts) {
  const auto path = Write(
      "<table:table table:name=\"Kinds\"><table:table-row>" +
      Cell("office:value-type=\"string\" table:number-columns-repeated=\"9\"",
           "<text:p>h</text:p>") +
      "</table:table-row><table:table-row>" +
      Cell("office:value-type=\"float\" office:value=\"10600.9\"", "<text:p>10,600.90</text:p>") +
      Cell("office:value-type=\"percentage\" office:value=\"0.25\"") +
      Cell("office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"-3.5\"") +
      Cell("office:value-type=\"date\" office:date-value=\"2014-03-06T12:00:00\"") +
      Cell("office:value-type=\"time\" office:time-value=\"PT18H00M00S\"") +
      Cell("office:value-type=\"boolean\" office:boolean-value=\"true\"") +
      Cell("table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\" "
           "calcext:value-type=\"error\"",
           "<text:p>#DIV/0!</text:p>") +
      Cell("table:formula=\"of:=NA()\"", "<text:p>#N/A</text:p>") +
      Cell("table:formula=\"of:=&quot;a&quot;\" office:value-type=\"string\" "
           "office:string-value=\"#Sat\"",
           "<text:p>shown</text:p>") +
      "</table:table-row></table:table>");
  EXPECT_EQ(SheetNames(path), Names{"Kinds"});
  // Dates and times come out as OLE days: 2014-03-06 noon is 41704.5 and PT18H is 18/24 = 0.75;
  // the boolean true becomes 1, and the two error cells become error codes rather than text.
  EXPECT_EQ(DumpSheet(path).rows, (Rows{{"n:10600.9", "n:0.25", "n:-3.5", "d:41704.5", "d:0.75",
                                         "b:1", "e:7", "e:42", "t:#Sat"}}));
}

// LibreOffice's own errors keep their number, and a document saved with a
// password says so instead of being "not well-formed".
TEST_F(OdsReader, LibreOfficeErrorsAndPasswords) {
  // Here the error texts form the header row, which is why they are checked as column names rather
  // than as values.
  const auto path =
      Write("<table:table table:name=\"T\"><table:table-row>" +
            Cell("table:formula=\"of:=X()\" office:value-type=\"string\" office:string-value=\"\" "
                 "calcext:value-type=\"error\"",
                 "<text:p>Err:502</text:p>") +
            Cell("table:formula=\"of:=Y()\"", "<text:p>Err:504</text:p>") +
            "</table:table-row></table:table>");
  EXPECT_EQ(DumpSheet(path).columns, (Names{"Err:502", "Err:504"}));
  // The file is also kept as a seed for fuzzing the reader.
  test_support::KeepAsFuzzSeed(path, "libreoffice-errors.ods");
  const std::string locked = (dir_.path() / "locked.ods").string();
  // The manifest marks content.xml as encrypted and its bytes are not XML, so the reader must
  // report the password protection instead of failing while parsing.
  test_support::WriteZip(
      locked,
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
       {"META-INF/manifest.xml",
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:"
        "1.0\"><manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-"
        "data manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry></manifest:manifest>"},
       {"content.xml", std::string("\x8f\x02\xa7 encrypted bytes")}});
  // Opening must throw; reaching ADD_FAILURE means it returned normally.
  try {
    workbook::OpenWorkbook(os::ByteSource::OpenFile(locked));
    ADD_FAILURE() << "no error";
  } catch (const workbook::Error& e) {
    EXPECT_EQ(e.kind(), workbook::Error::Kind::Unsupported);
    EXPECT_NE(std::string(e.what()).find("protected with a password"), std::string::npos);
  }
}

// text:s stands for one space and text:c="3" for three, a tab and line break become '\t' and '\n',
// span text is kept, paragraphs join with '\n', and the annotation's paragraph is left out.
TEST_F(OdsReader, TextWithSpacesTabsLineBreaksParagraphsButNoComments) {
  const auto path =
      Write("<table:table table:name=\"T\"><table:table-row>" +
            Cell("office:value-type=\"string\"",
                 "<text:p>a<text:s/>b<text:s text:c=\"3\"/>c<text:tab/>d<text:line-break/>e "
                 "<text:span>span</text:span></text:p><text:p>second</text:p>"
                 "<office:annotation><text:p>a comment</text:p></office:annotation>") +
            Text("中星 &amp; Türksat") + "</table:table-row></table:table>");
  EXPECT_EQ(DumpSheet(path).columns, (Names{"a b   c\td\ne span\nsecond", "中星 & Türksat"}));
}

// Empty repeats, up to 16384 columns and 1048000 rows, must not be expanded; the two leading empty
// rows and two leading empty columns drop out, so x and y head the dump, and the table counts as a
// sheet though hidden and protected.
TEST_F(OdsReader, RepeatedRowsAndColumnsCostNothingWhileEmpty) {
  const std::string wideEmpty = "<table:table-cell table:number-columns-repeated=\"16384\"/>";
  const auto path = Write(
      "<table:table table:name=\"Hidden\" table:display=\"false\" table:protected=\"true\">"
      "<table:table-row table:number-rows-repeated=\"2\">" +
      wideEmpty +
      "</table:table-row>"
      "<table:table-row>" +
      Cell("table:number-columns-repeated=\"2\"") + Text("x") + Text("y") +
      "</table:table-row>"
      "<table:table-row>" +
      Cell("table:number-columns-repeated=\"3\"") +
      Cell("office:value-type=\"float\" office:value=\"7\" table:number-columns-repeated=\"2\"") +
      wideEmpty +
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"3\">" +
      Cell("") + wideEmpty +
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\">" +
      Cell("table:number-columns-repeated=\"2\"") +
      Cell("office:value-type=\"float\" office:value=\"1\"") +
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048000\">" +
      wideEmpty +
      "</table:table-row>"
      "</table:table>");
  EXPECT_EQ(SheetNames(path), Names{"Hidden"});
  const auto dump = DumpSheet(path);
  EXPECT_EQ(dump.columns, (Names{"x", "y"}));
  // The second 7 lies in the fifth column, beyond the header's two, and is absent; the three
  // repeated rows with one empty cell stay as empty rows because values follow them, and the
  // trailing empty rows add nothing.
  EXPECT_EQ(dump.rows, (Rows{{"", "n:7"}, {"", ""}, {"", ""}, {"", ""}, {"n:1", ""}, {"n:1", ""}}));
}

// A spanned cell is followed by a covered cell that still takes a column, named F2 in the dump; a
// table inside a draw:frame is no sheet, while the empty table "Second" is one.
TEST_F(OdsReader, CoveredCellsAndTablesInDrawingsAreNoSheets) {
  const auto path = Write(
      "<table:table table:name=\"Merged\"><table:table-row>" +
      Cell("table:number-columns-spanned=\"2\" office:value-type=\"string\"",
           "<text:p>wide</text:p><draw:frame><table:table table:name=\"inner\"/></draw:frame>") +
      "<table:covered-table-cell/>" + Text("next") +
      "</table:table-row></table:table>"
      "<table:table table:name=\"Second\"/>");
  EXPECT_EQ(SheetNames(path), (Names{"Merged", "Second"}));
  // Expected columns: the spanned cell's text, the covered cell's generated name, then "next".
  EXPECT_EQ(DumpSheet(path).columns, (Names{"wide", "F2", "next"}));
}

// Each case must end in a workbook::Error whose message contains the case's phrase; none may be
// read partly and returned.
TEST_F(OdsReader, HostileContentEndsInAnErrorOrCostsNothing) {
  struct Case {
    const char* name;
    std::string tables;
    const char* mentions;
  };
  // One cell repeating a value across all 16384 columns; the first case repeats that row 1048576
  // times, which the reader must refuse rather than fill.
  const std::string huge = Cell(
      "office:value-type=\"float\" office:value=\"1\" table:number-columns-repeated=\"16384\"");
  const Case cases[] = {
      {"a repeated value in every cell of a million rows",
       "<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"1048576\">" +
           huge + "</table:table-row></table:table>",
       "repeats its cells"},
      {"a number that is none",
       "<table:table table:name=\"T\"><table:table-row>" +
           Cell("office:value-type=\"float\" office:value=\"1e\"") +
           "</table:table-row></table:table>",
       "a number cell holds '1e'"},
      {"a value past the last column",
       "<table:table table:name=\"T\"><table:table-row>" +
           Cell("table:number-columns-repeated=\"16384\"") + Text("lost") +
           "</table:table-row></table:table>",
       "a cell with a value lies past column 16384"},
      {"values past the last row",
       "<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"1048576\">" +
           Cell("") + "</table:table-row><table:table-row>" + Text("lost") +
           "</table:table-row></table:table>",
       "a row with values lies past row 1048576"},
      {"a date that is none",
       "<table:table table:name=\"T\"><table:table-row>" +
           Cell("office:value-type=\"date\" office:date-value=\"soon\"") +
           "</table:table-row></table:table>",
       "'soon' is no date"},
  };
  // Each Write replaces case.ods, so each case is read before the next is written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DumpSheet(Write(c.tables));
      ADD_FAILURE() << "no error";
    } catch (const workbook::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
  // A document type declaring an entity must be refused outright, with no phrase checked.
  const std::string path = (dir_.path() / "dtd.ods").string();
  test_support::WriteZip(
      path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
             {"content.xml", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]><x/>"}});
  EXPECT_THROW(workbook::OpenWorkbook(os::ByteSource::OpenFile(path)), workbook::Error);
}

}  // namespace
