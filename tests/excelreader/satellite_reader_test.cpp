// The import of channel workbooks: which sheets count, how rows become
// satellites and TPs, every range and limit, and what the report says, with
// the image and the report compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ExcelReader/source/SatelliteReader.h"
#include "ExcelReader/source/TpImport.h"
#include "os/system.h"
#include "platform/codepage.h"
#include "report/LogStd.h"
#include "support/channel_workbook.h"
#include "support/hostile_workbooks.h"
#include "support/posix_only.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"
#include "workbook/zip_archive.h"

namespace {

using namespace test_support;

// Builds a satellite row: '#' before the name, "19.2E" in the second cell, and LO1 and LO2 in the
// third and fourth.
ChannelRow Sat(const std::string& name, const std::string& lo1 = "9750",
               const std::string& lo2 = "10600") {
  return {"#" + name, "19.2E", lo1, lo2};
}
// Builds a TP row: an empty first cell, then frequency, symbol rate and polarity.
ChannelRow Tp(const std::string& fre, const std::string& rate = "27500",
              const std::string& polar = "H") {
  return {"", fre, rate, polar};
}
std::string Line(int line, const std::string& message) {
  return "line[" + std::to_string(line) + "] " + message;
}

class SatelliteImport : public ::testing::Test {
 protected:
  // Sends the report into the test's own folder, so each test reads only the entries it caused
  // itself.
  void SetUp() override { report_testing::ResetReportState(dir_.dir()); }
  void TearDown() override { report_testing::ResetReportState(""); }

  struct Result {
    ImportOutcome outcome;
    std::string image;   // empty when no image was built
    std::string report;  // today's report file
  };

  Result Import(const std::vector<ChannelTable>& tables) {
    const std::string path = (dir_.path() / "channels.xlsx").string();
    WriteChannelWorkbook(path, tables);
    return ImportPath(path);
  }
  // The image is copied only when the buffer has data, so an empty image string means none was
  // built. The report file is read whatever the outcome.
  Result ImportPath(const std::string& path) {
    CBuffer image;
    Result result{ImportWorkbook(path, image), {}, {}};
    if (image.m_pData != nullptr)
      result.image.assign(reinterpret_cast<char*>(image.m_pData), image.m_nSize);
    result.report = ReadFileBytes(CLogStd::GetReportPath());
    return result;
  }

  TempDir dir_;
};

TEST_F(SatelliteImport, AGoodWorkbookGivesItsImageAndNoReport) {
  // Each satellite record holds LO1, LO2, the index of its first TP, its TP count and its name.
  // The lowercase polarity 'h' is stored as 'H'.
  const auto r =
      Import({{"Ku", {Sat("Astra 1KR"), Tp("10729", "22000", "V"), Tp("11720", "27500", "h")}}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.image, ImageBytes({{9750, 10600, 0, 2, "Astra 1KR"}},
                                {{10729, 'V', 22000}, {11720, 'H', 27500}}));
  EXPECT_EQ(r.report, "");
}

TEST_F(SatelliteImport, TablesQualifyByTheirFourColumnsWhateverTheirCaseAndSpacing) {
  // Headers match after blanks and tabs are trimmed and letter case is ignored. "Missing" has a
  // column named "Polar" instead of "Polar(LocalFre2)", so it does not qualify.
  ChannelTable odd{"Odd", {Sat("Odd"), Tp("3840")}};
  odd.header = {" progname(satename)", "FRE(LONGITUDE) ", "\tSymbolRate(LocalFre1)",
                "polar(localfre2)"};
  ChannelTable missing{"Missing", {Sat("Lost")}};
  missing.header = {"ProgName(SateName)", "Fre(Longitude)", "SymbolRate(LocalFre1)", "Polar"};
  const auto r = Import({missing, odd});
  EXPECT_TRUE(r.outcome.good);
  // Odd's TP starts at index 0 because the table that did not qualify added nothing.
  EXPECT_EQ(r.image, ImageBytes({{9750, 10600, 0, 1, "Odd"}}, {{3840, 'H', 27500}}));
  EXPECT_EQ(r.report, "") << "a table without the columns is passed over silently";
}

TEST_F(SatelliteImport, NoQualifyingTableIsAGoodImportWithNothingInIt) {
  ChannelTable notes{"Notes", {{"text"}}};
  notes.header = {"Remarks"};
  const auto r = Import({notes});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_TRUE(r.outcome.noSatellite());
  // With no qualifying table, an image is still built, and it holds no records.
  EXPECT_EQ(r.image, ImageBytes({}, {}));
  EXPECT_EQ(r.report, "");
}

TEST_F(SatelliteImport, EmptyValueCellsWarnPerCellAndSkipTheRow) {
  const auto r = Import(
      {{"S", {Sat("A"), {"x", "", "", ""}, Tp("3840"), {"#B", "100E", "5150", ""}, Tp("3860")}}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.report,
            ReportBytes({{kWarning, Line(3, "\"Fre(Longitude)\" Has invalid Data")},
                         {kWarning, Line(3, "\"SymbolRate(LocalFre1)\" Has invalid Data")},
                         {kWarning, Line(3, "\"Polar(LocalFre2)\" Has invalid Data")},
                         {kWarning, Line(5, "\"Polar(LocalFre2)\" Has invalid Data")}}));
  // The skipped satellite row leaves both TPs with the satellite before it.
  EXPECT_EQ(r.image,
            ImageBytes({{9750, 10600, 0, 2, "A"}}, {{3840, 'H', 27500}, {3860, 'H', 27500}}));
}

TEST_F(SatelliteImport, AStrayValueFarDownWarnsForEveryEmptyRowInBetween) {
  // Every empty row before the stray value is a row with three empty cells.
  std::vector<ChannelRow> rows = {Sat("A")};
  rows.resize(1 + 1500, ChannelRow{"", "", "", ""});
  rows.push_back(Tp("3840"));
  const auto r = Import({{"S", rows}});
  EXPECT_TRUE(r.outcome.good);
  std::vector<Entry> expected;
  for (int line = 3; line <= 1502; ++line) {
    for (const char* column : {"Fre(Longitude)", "SymbolRate(LocalFre1)", "Polar(LocalFre2)"}) {
      expected.push_back(
          {kWarning, Line(line, "\"" + std::string(column) + "\" Has invalid Data")});
    }
  }
  EXPECT_EQ(r.report, ReportBytes(expected));
  // The outcome keeps the first entries only, and counts them all.
  EXPECT_EQ(r.outcome.entryCount, 4500u);
  ASSERT_EQ(r.outcome.entries.size(), ImportOutcome::kEntriesKept);
  EXPECT_EQ(r.outcome.entries.back().message, expected[ImportOutcome::kEntriesKept - 1].message);
}

TEST_F(SatelliteImport, SatelliteNamesAndTheirBytes) {
  // A row counts as a satellite when its first cell contains '#', not only when it starts with
  // one. The name is whatever follows the first '#', cut to 12 bytes. None of these rows is
  // refused for its second cell.
  const auto r = Import({{"S",
                          {{"ABC#DEF#GHI", "1", "5000", "11300"},
                           {"ends with#", "not a number", "5150", "5150"},
                           {"# leading space", "x", "5150", "5150"},
                           Sat("ElevenBytes"),
                           Sat("TwelveBytes!"),
                           Sat("TwentyBytesOfNameXYZ")}}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.image, ImageBytes({{5000, 11300, 0, 0, "DEF#GHI"},
                                 {5150, 5150, 0, 0, ""},
                                 {5150, 5150, 0, 0, " leading spa"},
                                 {9750, 10600, 0, 0, "ElevenBytes"},
                                 {9750, 10600, 0, 0, "TwelveBytes!"},
                                 {9750, 10600, 0, 0, "TwentyBytesO"}},
                                {}));
}

TEST_F(SatelliteImport, EveryRangeBoundAndThePolarityLetters) {
  // LO values must lie in 5000..11300, frequencies in 1200..14500 and symbol rates in 1..45000,
  // and the polarity must be h or v in either case. Satellite LO errors are reported under the TP
  // column names. Any such error means no image is built and the import fails.
  const auto r = Import({{"S",
                          {Sat("Low", "4999", "11301"),                          // line 2: both out
                           Sat("Edge", "5000", "11300"),                         // line 3
                           Tp("1200", "1", "v"), Tp("14500", "45000", "H"),      // lines 4, 5
                           Tp("1199", "27500", "H"), Tp("14501", "27500", "H"),  // 6, 7
                           Tp("3840", "0", "H"), Tp("3840", "45001", "H"),       // 8, 9
                           Tp("99999", "-1", "X"),                               // 10: all three
                           Tp("10600.9", "27500.99", "V")}}});  // 11: fractions drop
  EXPECT_FALSE(r.outcome.good);
  EXPECT_TRUE(r.image.empty());
  EXPECT_EQ(r.report, ReportBytes({{kError, Line(2, "SymbolRate(LocalFre1) is valid")},
                                   {kError, Line(2, "Polar(LocalFre2) is valid")},
                                   {kError, Line(6, "Fre(Longitude) is valid")},
                                   {kError, Line(7, "Fre(Longitude) is valid")},
                                   {kError, Line(8, "SymbolRate(LocalFre1) is valid")},
                                   {kError, Line(9, "SymbolRate(LocalFre1) is valid")},
                                   {kError, Line(10, "Fre(Longitude) is valid")},
                                   {kError, Line(10, "Polar(LocalFre2) is valid")},
                                   {kError, Line(10, "SymbolRate(LocalFre1) is valid")}}));
}

TEST_F(SatelliteImport, NumbersReadAsStrtolReadsThem) {
  // A leading blank or '+' is accepted and trailing text is ignored, as with strtol. ReadNumber
  // clamps values to the int32 range, and text with no number reads as 0.
  const auto r =
      Import({{"S", {Sat("A", "'  5150abc", "'+10600"), Tp("10600.9", "'27500 kS", "V")}}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.image, ImageBytes({{5150, 10600, 0, 1, "A"}}, {{10600, 'V', 27500}}));
  EXPECT_EQ(rules::ReadNumber("99999999999"), INT32_MAX);
  EXPECT_EQ(rules::ReadNumber("-99999999999"), INT32_MIN);
  EXPECT_EQ(rules::ReadNumber("H"), 0);
}

TEST_F(SatelliteImport, TheTwentyFirstTpOfASatelliteIsRefusedAndTheImportStillGood) {
  std::vector<ChannelRow> rows = {Sat("Full")};
  for (int i = 0; i < 22; ++i) rows.push_back(Tp(std::to_string(10700 + i)));
  rows.push_back(Sat("Next"));
  rows.push_back(Tp("3840"));
  const auto r = Import({{"S", rows}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.report, ReportBytes({{kError, Line(23, "TP is out of range")},
                                   {kError, Line(24, "TP is out of range")}}));
  std::vector<TpRecord> tps;
  for (int i = 0; i < 20; ++i) tps.push_back({static_cast<std::uint16_t>(10700 + i), 'H', 27500});
  tps.push_back({3840, 'H', 27500});
  EXPECT_EQ(r.image, ImageBytes({{9750, 10600, 0, 20, "Full"}, {9750, 10600, 20, 1, "Next"}}, tps));
}

TEST_F(SatelliteImport, The110thSatelliteIsRefusedAndTheRestOfItsTableSkipped) {
  std::vector<ChannelRow> rows;
  std::vector<SatRecord> expected;
  for (int i = 0; i < 112; ++i) {
    rows.push_back(Sat("S" + std::to_string(i)));
    if (i < 109) expected.push_back({9750, 10600, 0, 0, "S" + std::to_string(i)});
  }
  const auto r = Import({{"S", rows}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.report, ReportBytes({{kError, Line(111, "Data is out of range")}}));
  EXPECT_EQ(r.image, ImageBytes(expected, {}));
}

TEST_F(SatelliteImport, TwentyOneSatellitesOfTwentyTpsFillTheImage) {
  std::vector<ChannelRow> rows;
  std::vector<SatRecord> sats;
  std::vector<TpRecord> tps;
  for (int s = 0; s < 21; ++s) {
    rows.push_back(Sat("Sat" + std::to_string(s)));
    // Satellite s starts at TP index 20 * s. Only the last satellite keeps just one TP.
    sats.push_back({9750, 10600, static_cast<std::uint16_t>(20 * s),
                    s < 20 ? std::uint16_t{20} : std::uint16_t{1}, "Sat" + std::to_string(s)});
    for (int t = 0; t < 20; ++t) {
      rows.push_back(Tp(std::to_string(10700 + t)));
      if (s < 20 || t == 0) tps.push_back({static_cast<std::uint16_t>(10700 + t), 'H', 27500});
    }
  }
  const auto r = Import({{"S", rows}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.outcome.satellites, 21u);
  EXPECT_EQ(r.outcome.tps, 401u);
  // The total is 21 * 18 + 401 * 4 = 1982, at the 18 bytes per satellite and 4 per TP that the
  // last test counts with.
  EXPECT_EQ(r.outcome.recordBytes(), 1982u);
  // The 21st satellite is line 2 + 20 * 21 = 422; its second TP is line 424.
  EXPECT_EQ(r.report, ReportBytes({{kError, Line(424, "ALL Data is out of range")}}));
  EXPECT_EQ(r.image, ImageBytes(sats, tps));
}

TEST_F(SatelliteImport, TpsBeforeTheFirstSatelliteBelongToNone) {
  // Leading TPs are stored at indices 0 and 1 but counted to no satellite, so "A" starts at index
  // 2 with a count of 1.
  const auto r = Import({{"S", {Tp("3840"), Tp("3860"), Sat("A"), Tp("3880")}}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.image, ImageBytes({{9750, 10600, 2, 1, "A"}},
                                {{3840, 'H', 27500}, {3860, 'H', 27500}, {3880, 'H', 27500}}));
}

TEST_F(SatelliteImport, AFirstTableWithTpsOnlyFails) {
  // Here the first table holds TPs and no satellite at all. The import fails with one entry that
  // has no line number, even though the next table has a satellite.
  const auto r = Import({{"TPs", {Tp("3840"), Tp("3860")}}, {"Sats", {Sat("A")}}});
  EXPECT_FALSE(r.outcome.good);
  EXPECT_EQ(r.report, ReportBytes({{kError, "The Count of satllite is too much!"}}));
}

TEST_F(SatelliteImport, TpBookkeepingRunsOnAcrossTables) {
  // "Two" starts with a TP, and that TP is counted to "A" from table "One", giving "A" 4 TPs. "B"
  // then starts at index 4.
  const auto r = Import({{"One", {Sat("A"), Tp("3840"), Tp("3860"), Tp("3880")}},
                         {"Two", {Tp("3900"), Sat("B"), Tp("11000"), Tp("11100")}}});
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.image, ImageBytes({{9750, 10600, 0, 4, "A"}, {9750, 10600, 4, 2, "B"}},
                                {{3840, 'H', 27500},
                                 {3860, 'H', 27500},
                                 {3880, 'H', 27500},
                                 {3900, 'H', 27500},
                                 {11000, 'H', 27500},
                                 {11100, 'H', 27500}}));
}

TEST_F(SatelliteImport, AValueFailureReportsTheWholeTableAndStopsAfterIt) {
  const auto r = Import(
      {{"One", {Sat("A"), Tp("99"), Tp("3840"), Tp("3860", "0")}}, {"Two", {Sat("B", "1")}}});
  EXPECT_FALSE(r.outcome.good);
  EXPECT_EQ(r.report, ReportBytes({{kError, Line(3, "Fre(Longitude) is valid")},
                                   {kError, Line(5, "SymbolRate(LocalFre1) is valid")}}));
}

TEST_F(SatelliteImport, AWorkbookThatCannotBeOpenedSaysWhy) {
  // The three cases are a missing file, a file that is not a workbook, and a folder. Each reports
  // a generic entry, then the description with the provider's message after "\r\n".
  const std::string missing = (dir_.path() / "missing.xlsx").string();
  const std::string folder = dir_.path().string();
  const struct {
    std::string path, why;
  } cases[] = {
      {missing, "Cannot open the workbook '" + missing + "': there is no file of that name."},
      {"/etc/hostname",
       "'/etc/hostname' is not a workbook: the file is not a workbook this tool reads (.xlsx, "
       ".xls or .ods)."},
      {folder, "Cannot open the workbook '" + folder + "': it is a folder, not a file."},
  };
  for (const auto& c : cases) {
    const auto r = ImportPath(c.path);
    EXPECT_FALSE(r.outcome.good) << c.path;
    EXPECT_EQ(r.report, ReportBytes({{kError, "Open excel file failed!"},
                                     {kError, "Com error Description: " + c.why +
                                                  "\r\n Message:Unspecified error"}}))
        << c.path;
  }
}

TEST_F(SatelliteImport, ADamagedSheetEndsTheReadWithTheProviderError) {
  XlsxLayout layout;
  // The text "oops" in a numeric cell is damage found while reading rows. The report holds only
  // the provider error, which names the part, the line and the column.
  layout.sheets = {
      {"S",
       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ProgName(SateName)</t></is></c>"
       "<c r=\"B1\" t=\"inlineStr\"><is><t>Fre(Longitude)</t></is></c>"
       "<c r=\"C1\" t=\"inlineStr\"><is><t>SymbolRate(LocalFre1)</t></is></c>"
       "<c r=\"D1\" t=\"inlineStr\"><is><t>Polar(LocalFre2)</t></is></c></row>"
       "<row r=\"2\"><c r=\"A2\"><v>oops</v></c></row>",
       "", ""}};
  const std::string path = (dir_.path() / "damaged.xlsx").string();
  WriteXlsx(path, layout);
  const auto r = ImportPath(path);
  EXPECT_FALSE(r.outcome.good);
  EXPECT_EQ(
      r.report,
      ReportBytes(
          {{kError, "Com error Description: Cannot read the sheet 'S' of the workbook '" + path +
                        "': cell A2 holds 'oops', which is no number (part "
                        "'xl/worksheets/sheet1.xml', line 1, column 404).\r\n "
                        "Message:Unspecified error"}}));
}

// Damage met while the tables are chosen (their header rows, the shared
// strings, the container) fails the import with one entry that says what
// and where; it never passes for a workbook without the four columns.
TEST_F(SatelliteImport, DamageMetWhileChoosingTheTablesFailsTheImport) {
  // Checks four things: the import fails, builds no image, ends with a "Com error Description: "
  // entry that quotes the path, and mentions the expected text, which also appears in the report
  // file.
  const auto expectFailure = [&](const std::string& path, const std::string& mentions) {
    const auto r = ImportPath(path);
    EXPECT_FALSE(r.outcome.good);
    EXPECT_FALSE(r.outcome.imageBuilt);
    ASSERT_FALSE(r.outcome.entries.empty());
    const std::string& last = r.outcome.entries.back().message;
    EXPECT_EQ(last.rfind("Com error Description: ", 0), 0u) << last;
    EXPECT_NE(last.find("'" + path + "'"), std::string::npos) << last;
    EXPECT_NE(last.find(mentions), std::string::npos) << last;
    EXPECT_NE(r.report.find(mentions), std::string::npos);
  };
  for (const HostileWorkbook& book : HostileWorkbooks()) {
    SCOPED_TRACE(book.name);
    const std::string path = (dir_.path() / book.name).string();
    // Each hostile workbook is written under its own name, so the path the check looks for is that
    // name's path.
    std::ofstream(path, std::ios::binary) << book.bytes;
    expectFailure(path, book.mentions);
  }
  // A sheet that inflates past the cap before its header row comes.
  const std::string path = (dir_.path() / "inflates-before-header.xlsx").string();
  // The sheet inflates 256 KiB before its header row. It imports under the normal cap and fails
  // once the cap is lowered to 128 KiB.
  std::ofstream(path, std::ios::binary) << WorkbookInflatingBeforeItsHeader(256 << 10);
  EXPECT_TRUE(ImportPath(path).outcome.good) << "the same workbook under the real cap";
  workbook::testing::SetMaxInflatedBytes(128 << 10);
  expectFailure(path, "the file looks like a zip bomb");
  // The ASSERT inside expectFailure only leaves the lambda, so this call runs even when that check
  // fails.
  workbook::testing::SetMaxInflatedBytes(0);
}

// Every hostile workbook above seeds the fuzz targets that read whole
// workbooks. ZEMBRA_UPDATE_SEEDS=1 writes them after a change on purpose.
TEST(HostileWorkbookSeeds, AreInTheFuzzCorpus) {
  // With the variable set, each seed is rewritten before the comparison, so the check then passes.
  // Without it, any seed that differs fails the test.
  const bool update = std::getenv("ZEMBRA_UPDATE_SEEDS") != nullptr;
  for (const HostileWorkbook& book : HostileWorkbooks()) {
    for (const char* target : {"fuzz_import", "fuzz_workbook"}) {
      // Each hostile workbook must be present in the corpus of both fuzz targets, under the same
      // file name.
      const auto seed = std::filesystem::path(ZEMBRA_FUZZ_CORPUS) / target / book.name;
      if (update) std::ofstream(seed, std::ios::binary) << book.bytes;
      EXPECT_TRUE(ReadFileBytes(seed) == book.bytes)
          << seed << " differs; rerun with ZEMBRA_UPDATE_SEEDS=1 to rewrite it";
    }
  }
}

// File names are bytes: names that are not valid in the locale's character
// set open all the same, and messages show their bytes escaped.
TEST_F(SatelliteImport, FileNamesInOtherCharacterSetsOpen) {
  SKIP_ON_WINDOWS("file names are bytes");
  // The first import gives the reference image. Each copy under an odd name must produce the same
  // image byte for byte.
  const auto good = Import({{"Ku", {Sat("Astra"), Tp("10729")}}});
  ASSERT_TRUE(good.outcome.good);
  for (const std::string name : {"caf\xe9.xlsx", "\xd6\xd0\xd0\xc7.xlsx", "\xff\xfe.xlsx"}) {
    const std::string copy = (dir_.path() / name).string();
    std::filesystem::copy_file(dir_.path() / "channels.xlsx", copy);
    const auto r = ImportPath(copy);
    EXPECT_TRUE(r.outcome.good) << copy;
    EXPECT_EQ(r.image, good.image) << copy;
  }
  // This file does not exist. The second entry, after the generic open failure, must show the
  // name's non-printable bytes as \x escapes.
  const auto r = ImportPath((dir_.path() / "gone\xe9\x1b[2J.xlsx").string());
  ASSERT_EQ(r.outcome.entries.size(), 2u);
  EXPECT_NE(r.outcome.entries[1].message.find("/gone\\xe9\\x1b[2J.xlsx'"), std::string::npos)
      << r.outcome.entries[1].message;
}

// On Windows a name with characters the ANSI code page lacks opens too.
TEST_F(SatelliteImport, WindowsFileNamesOutsideTheCodePageOpen) {
  if (!os::kWindows) GTEST_SKIP() << "Windows only";
  const auto good = Import({{"Ku", {Sat("Astra"), Tp("10729")}}});
  ASSERT_TRUE(good.outcome.good);
  const std::filesystem::path copy =
      dir_.path() / std::filesystem::path(L"\u4e2d\u661f \u00e9.xlsx");
  std::filesystem::copy_file(dir_.path() / "channels.xlsx", copy);
  const std::wstring wide = copy.wstring();
  // The wide Windows path is turned into the narrow string that ImportPath takes, and the file
  // must still open through it.
  const auto r =
      ImportPath(platform::NarrowFromWideLossless(std::u16string(wide.begin(), wide.end())));
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.image, good.image);
}

TEST_F(SatelliteImport, AfterASatelliteRefusedForCapacityLaterTpsBelongToNoSatellite) {
  // 109 satellites fill the image; the 110th is refused and ends its table.
  // The TPs of the next table must not be counted to satellite 109, whose
  // two TPs stay its own.
  std::vector<ChannelRow> rows;
  std::vector<SatRecord> sats;
  for (int i = 0; i < 108; ++i) {
    rows.push_back(Sat("S" + std::to_string(i)));
    sats.push_back({9750, 10600, 0, 0, "S" + std::to_string(i)});
  }
  rows.push_back(Sat("Last"));
  rows.push_back(Tp("3840"));
  rows.push_back(Tp("3860"));
  rows.push_back(Sat("Refused"));
  sats.push_back({9750, 10600, 0, 2, "Last"});
  const auto r = Import({{"Many", rows}, {"More", {Tp("3880"), Sat("Again"), Tp("3900")}}});
  // 109 * 18 + 2 * 4 = 1970 bytes; "Refused" would need 1970 + 38 < 2000.
  EXPECT_TRUE(r.outcome.good);
  EXPECT_EQ(r.report, ReportBytes({{kError, Line(113, "Data is out of range")},
                                   {kError, Line(2, "Data is out of range")},
                                   {kError, Line(3, "Data is out of range")}}));
  EXPECT_EQ(r.image, ImageBytes(sats, {{3840, 'H', 27500}, {3860, 'H', 27500}}));
}

}  // namespace
