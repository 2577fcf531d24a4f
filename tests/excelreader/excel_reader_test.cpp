// Workbook access: opening, the two listings, closing, and the provider
// behind them, on real files and with injected failures.
#include <gtest/gtest.h>

#include "ExcelReader/source/ExcelReader.h"
#include "ExcelReader/source/VariantToText.h"
#include "platform/ado/faults.h"
#include "support/posix_only.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace {

using test_support::XlsxLayout;
using Names = CStringArray;

// Runs the call and returns the HRESULT of any _com_error it throws, or S_OK when it returns
// normally; any other exception passes through to the test.
HRESULT ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

// Each test gets a fresh temp folder holding channels.xlsx. TearDown clears failures armed with
// FailCall, so a failure one test arms but never triggers cannot reach the next test.
class ExcelReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlsxLayout layout;
    // "Ku band" has header cells in A1 and C1 with B1 left empty, a row with text in A2 and a
    // number in C2, and a row with only A3. "Notes" has no rows and carries "hidden" in its last
    // field.
    layout.sheets = {
        {"Ku band",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ProgName(SateName)</t></is></c>"
         "<c r=\"C1\" t=\"inlineStr\"><is><t> Fre(Longitude) </t></is></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>#Astra</t></is></c><c "
         "r=\"C2\"><v>19.2</v></c></row>"
         "<row r=\"3\"><c r=\"A3\"><v>11</v></c></row>",
         "", ""},
        {"Notes", "", "", "hidden"},
    };
    book_ = (dir_.path() / "channels.xlsx").string();
    test_support::WriteXlsx(book_, layout);
  }
  void TearDown() override { ado::testing::ClearFailures(); }

  TempDir dir_;
  std::string book_;
};

TEST_F(ExcelReaderTest, ListsTablesAndColumns) {
  CExcelReader reader;
  ASSERT_TRUE(reader.Open(book_));
  // The list starts non-empty to show that GetTableNames replaces its contents rather than
  // appending to them.
  Names tables{"stale"};
  ASSERT_TRUE(reader.GetTableNames(tables));
  // Every table name is its sheet name with '$' added, and the hidden sheet is listed like any
  // other.
  EXPECT_EQ(tables, (Names{"Ku band$", "Notes$"}));
  Names columns;
  ASSERT_TRUE(reader.GetColumnNames("Ku band$", columns));
  // The empty B1 header gets the made-up name "F2", after its 1-based position. The blanks around
  // the C1 header are kept.
  EXPECT_EQ(columns, (Names{"ProgName(SateName)", "F2", " Fre(Longitude) "}));
  ASSERT_TRUE(reader.GetColumnNames("Notes$", columns));
  // A sheet with no rows still succeeds, with no columns.
  EXPECT_TRUE(columns.empty());
  reader.Close();
  // A second Close must do no harm. Once closed, GetTableNames returns false and leaves the list
  // empty.
  reader.Close();
  EXPECT_FALSE(reader.GetTableNames(tables));
  EXPECT_TRUE(tables.empty());
}

TEST_F(ExcelReaderTest, AWorkbookThatCannotBeOpenedGivesFalseResultsAndRaisesNothing) {
  // One path names no file, and the other names a file that exists but is not a workbook.
  for (const std::string& path :
       {(dir_.path() / "missing.xlsx").string(), std::string("/etc/hostname")}) {
    CExcelReader reader;
    // Setting 42 beforehand shows that a file that cannot be opened leaves m_nError alone.
    // Start-up failures, by contrast, set it to 1 or 2.
    reader.m_nError = 42;
    EXPECT_FALSE(reader.Open(path)) << path;
    EXPECT_EQ(reader.m_nError, 42);
    ASSERT_TRUE(reader.m_openError.has_value()) << "the reason is kept for the report";
    const CString why = reader.m_openError->Description();
    EXPECT_NE(why.find("'" + path + "'"), std::string::npos) << why;
    // The path appears quoted in the description, and it appears only once: its first and last
    // occurrences are the same.
    EXPECT_EQ(why.find(path), why.rfind(path)) << "the path is named once: " << why;
    Names tables{"stale"};
    EXPECT_FALSE(reader.GetTableNames(tables));
    EXPECT_TRUE(tables.empty());
    // Close must also be harmless on a reader whose Open failed.
    reader.Close();
  }
}

TEST_F(ExcelReaderTest, PathsWithBlanksQuotesAndSemicolonsOpen) {
  SKIP_ON_WINDOWS("Windows file names cannot hold quotes");
  const auto odd = dir_.path() / "Ku \"band\"; 2024.xlsx";
  std::filesystem::copy_file(book_, odd);
  CExcelReader reader;
  EXPECT_TRUE(reader.Open(odd.string()));
  // A second Open on a reader that is already open must succeed too, and listing still works
  // afterwards.
  EXPECT_TRUE(reader.Open(odd.string())) << "a second Open starts from a new connection";
  Names tables;
  EXPECT_TRUE(reader.GetTableNames(tables));
  EXPECT_EQ(tables.size(), 2u);
}

TEST_F(ExcelReaderTest, WorkbookWithoutSheetsHasNoTables) {
  const std::string empty = (dir_.path() / "empty.xlsx").string();
  // An empty XlsxLayout writes a workbook that has no sheets at all.
  test_support::WriteXlsx(empty, XlsxLayout{});
  CExcelReader reader;
  ASSERT_TRUE(reader.Open(empty));
  Names tables{"stale"};
  EXPECT_TRUE(reader.GetTableNames(tables));
  EXPECT_TRUE(tables.empty());
}

TEST_F(ExcelReaderTest, UnknownTablesGiveFalseAndAnEmptyList) {
  CExcelReader reader;
  ASSERT_TRUE(reader.Open(book_));
  // Names that do not match: an absent sheet, a name without the trailing '$', and names with a
  // closing bracket or trailing text. Each returns false and clears the list; none of them throws.
  for (const char* table : {"Nothing$", "Ku band", "Ku]band$", "Ku band$] x"}) {
    Names columns{"stale"};
    EXPECT_FALSE(reader.GetColumnNames(table, columns)) << table;
    EXPECT_TRUE(columns.empty()) << table;
  }
  Names columns;
  // The lookup ignores letter case, so "KU BAND$" finds the sheet "Ku band".
  EXPECT_TRUE(reader.GetColumnNames("KU BAND$", columns)) << "table names ignore letter case";
}

// Names no spreadsheet program writes can stand in a file: a name with
// brackets is a table too; a name finds its own sheet before another of its
// letters; a name given to two sheets is said to be one no table can tell.
TEST_F(ExcelReaderTest, ATableIsItsOwnSheetBeforeOneOfOtherLetterCase) {
  // Builds a header row holding a single inline-string cell in A1. The one column name a lookup
  // returns then shows which sheet was read.
  const auto header = [](const char* column) {
    return std::string("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>") + column +
           "</t></is></c></row>";
  };
  XlsxLayout layout;
  // Three sheets differ only in letter case, one name holds brackets, and two sheets are both
  // named "Notes".
  layout.sheets = {
      {"ku band", header("first lower"), "", ""}, {"KU BAND", header("upper"), "", ""},
      {"Ku band", header("mixed"), "", ""},       {"Ku [main]", header("bracketed"), "", ""},
      {"Notes", header("notes"), "", ""},         {"Notes", header("more notes"), "", ""}};
  const std::string book = (dir_.path() / "cases.xlsx").string();
  test_support::WriteXlsx(book, layout);
  CExcelReader reader;
  ASSERT_TRUE(reader.Open(book));
  // An exact match wins, and "'Ku band$'" reads the same sheet as the name without quotes. A name
  // that matches no sheet exactly ("kU bAnD$") gets the first sheet that matches it ignoring case,
  // which is "ku band".
  const struct {
    const char* table;
    const char* column;
  } cases[] = {{"KU BAND$", "upper"},      {"Ku band$", "mixed"},       {"ku band$", "first lower"},
               {"'Ku band$'", "mixed"},    {"kU bAnD$", "first lower"}, {"Ku [main]$", "bracketed"},
               {"ku [MAIN]$", "bracketed"}};
  for (const auto& c : cases) {
    Names columns;
    ASSERT_TRUE(reader.GetColumnNames(c.table, columns)) << c.table;
    EXPECT_EQ(columns, Names{c.column}) << c.table;
  }
  // A duplicate name throws E_FAIL instead of returning false, and it does so both for the exact
  // spelling and for another letter case.
  for (const char* table : {"Notes$", "NOTES$"}) {
    Names columns;
    try {
      reader.GetColumnNames(table, columns);
      ADD_FAILURE() << "a name given to two sheets was read as " << table;
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_FAIL);
      EXPECT_EQ(e.Description(), "The workbook '" + book +
                                     "' has more than one sheet named 'Notes', so no table can "
                                     "tell which is meant; rename all but one of them.");
    }
  }
}

TEST_F(ExcelReaderTest, StartUpAndCreationFailures) {
  // A value of 1 makes Open try OleInitialize. When that fails, m_nError becomes 1 and the flag
  // stays 1, so the next Open tries again. Once OleInitialize succeeds, the flag drops to 0 and
  // the kept error is cleared.
  g_bOleNotStarted = 1;
  ado::testing::FailCall(ado::Call::OleInitialize, E_FAIL);
  CExcelReader reader;
  EXPECT_FALSE(reader.Open(book_));
  EXPECT_EQ(reader.m_nError, 1);
  ASSERT_TRUE(reader.m_openError.has_value());
  EXPECT_EQ(reader.m_openError->Error(), E_FAIL);
  EXPECT_NE(reader.m_openError->Description().find(book_), std::string::npos);
  EXPECT_EQ(g_bOleNotStarted, 1) << "the next Open tries again";
  EXPECT_TRUE(reader.Open(book_));
  EXPECT_EQ(g_bOleNotStarted, 0);
  EXPECT_FALSE(reader.m_openError.has_value());

  // A failed connection creation sets m_nError to 2. With no connection, both listings throw
  // E_POINTER. A reader that failed on the file itself returns false instead.
  ado::testing::FailCall(ado::Call::CreateConnection, REGDB_E_CLASSNOTREG);
  CExcelReader noConnection;
  EXPECT_FALSE(noConnection.Open(book_));
  EXPECT_EQ(noConnection.m_nError, 2);
  EXPECT_EQ(noConnection.m_openError->Error(), REGDB_E_CLASSNOTREG);
  Names tables;
  EXPECT_EQ(ErrorOf([&] { noConnection.GetTableNames(tables); }), E_POINTER);
  EXPECT_EQ(ErrorOf([&] { noConnection.GetColumnNames("Ku band$", tables); }), E_POINTER);
  noConnection.Close();
}

TEST_F(ExcelReaderTest, ListingFailuresAsTheProviderReportsThem) {
  CExcelReader reader;
  ASSERT_TRUE(reader.Open(book_));
  Names names{"stale"};
  // A failing schema query gives false and also clears the stale list.
  ado::testing::FailCall(ado::Call::OpenSchema, E_FAIL);
  EXPECT_FALSE(reader.GetTableNames(names));
  EXPECT_TRUE(names.empty());

  // When the first move to the next schema row fails, one name has already been read. The error is
  // raised, and the name stays in the list.
  ado::testing::FailCall(ado::Call::RecordsetMoveNext, E_UNEXPECTED);
  EXPECT_EQ(ErrorOf([&] { reader.GetTableNames(names); }), E_UNEXPECTED);
  EXPECT_EQ(names, Names{"Ku band$"}) << "the names read so far stay";

  // A failure while creating the record set, getting its fields, or counting them gives false and
  // an empty list.
  for (const auto call :
       {ado::Call::CreateRecordset, ado::Call::RecordsetFields, ado::Call::FieldsCount}) {
    ado::testing::FailCall(call, E_FAIL);
    names = {"stale"};
    EXPECT_FALSE(reader.GetColumnNames("Ku band$", names));
    EXPECT_TRUE(names.empty());
  }
  // A table that cannot be read is not a table without columns.
  ado::testing::FailCall(ado::Call::RecordsetOpen, E_FAIL);
  // A failing record-set Open is raised rather than reported as a table with no columns, and the
  // list is still left empty.
  EXPECT_EQ(ErrorOf([&] { reader.GetColumnNames("Ku band$", names); }), E_FAIL);
  EXPECT_TRUE(names.empty());

  // Armed with the extra argument 1, the field lookup yields the first name before it fails. The
  // failure is raised, and that first name is kept.
  ado::testing::FailCall(ado::Call::FieldsItem, E_FAIL, 1);
  EXPECT_EQ(ErrorOf([&] { reader.GetColumnNames("Ku band$", names); }), E_FAIL);
  EXPECT_EQ(names, Names{"ProgName(SateName)"});

  // A field whose name cannot be read contributes an empty string in its place, and the call still
  // succeeds.
  ado::testing::FailCall(ado::Call::FieldName, E_FAIL, 1);
  EXPECT_TRUE(reader.GetColumnNames("Ku band$", names));
  EXPECT_EQ(names, (Names{"ProgName(SateName)", "", " Fre(Longitude) "}));

  // A failure while closing the record set is raised, even though all the columns had been read by
  // then.
  ado::testing::FailCall(ado::Call::RecordsetClose, E_FAIL);
  EXPECT_EQ(ErrorOf([&] { reader.GetColumnNames("Ku band$", names); }), E_FAIL);
}

// The record-set calls the satellite reader makes on the same connection.
TEST_F(ExcelReaderTest, RowsByColumnNameUntilEof) {
  // Reads the sheet with a SQL query over the reader's own connection. GetCollect finds columns by
  // name whatever their case, and "Fre(Longitude)" finds the header " Fre(Longitude) " despite its
  // blanks.
  CExcelReader reader;
  ASSERT_TRUE(reader.Open(book_));
  ado::RecordsetPtr rows;
  ASSERT_EQ(ado::CreateRecordset(rows), S_OK);
  const CVariant sql = NarrowTextVariant("Select * From [Ku band$] ");
  rows->Open(sql.get(), ConnectionVariant(reader.m_pConnection.get()), ado::adOpenDynamic,
             ado::adLockPessimistic, ado::adCmdText);
  const CVariant name = NarrowTextVariant("progname(satename)");
  const CVariant fre = NarrowTextVariant("Fre(Longitude)");
  std::vector<std::string> seen;
  while (!rows->GetEndOfFile()) {
    seen.push_back(VariantToText(rows->GetCollect(name.get()).get()) + "|" +
                   VariantToText(rows->GetCollect(fre.get()).get()));
    rows->MoveNext();
  }
  // Numbers come out with eight decimals: 19.2 becomes "19.20000000" and the numeric A3 cell
  // becomes "11.00000000". The missing C3 cell gives empty text.
  EXPECT_EQ(seen, (std::vector<std::string>{"#Astra|19.20000000", "11.00000000|"}));
  // Past the last row, both MoveNext and GetCollect raise adErrNoCurrentRecord. A column that does
  // not exist raises adErrItemNotFound.
  EXPECT_EQ(ErrorOf([&] { rows->MoveNext(); }), ado::adErrNoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { rows->GetCollect(name.get()); }), ado::adErrNoCurrentRecord);
  const CVariant unknown = NarrowTextVariant("Polar(LocalFre2)");
  EXPECT_EQ(ErrorOf([&] { rows->GetCollect(unknown.get()); }), ado::adErrItemNotFound);
}

TEST_F(ExcelReaderTest, DamageFoundWhileReadingRowsIsRaisedWithWhatAndWhere) {
  // A3 is a shared-string cell with index 9, and the error below reports that reference as damage
  // to the sheet.
  test_support::WriteSimpleXlsx(book_,
                                "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
                                "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>9</v></c></row>");
  CExcelReader reader;
  ASSERT_TRUE(reader.Open(book_));
  ado::RecordsetPtr rows;
  ASSERT_EQ(ado::CreateRecordset(rows), S_OK);
  const CVariant sql = NarrowTextVariant("Select * From [Sheet1$] ");
  try {
    // A small sheet is read whole when the query opens; a large one row by row.
    rows->Open(sql.get(), ConnectionVariant(reader.m_pConnection.get()), 2, 2, 1);
    while (!rows->GetEndOfFile()) rows->MoveNext();
    FAIL() << "expected _com_error";
  } catch (const _com_error& e) {
    // The error keeps E_FAIL, and its description names the sheet, the workbook path and the cell.
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_NE(e.Description().find("Cannot read the sheet 'Sheet1' of the workbook '" + book_ +
                                   "': cell A3 refers to shared string 9"),
              std::string::npos)
        << e.Description();
    // The message is the generic text for E_FAIL; only the description carries the detail.
    EXPECT_EQ(e.ErrorMessage(), "Unspecified error");
  }
}

}  // namespace
