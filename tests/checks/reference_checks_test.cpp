// check --against and new: a workbook against published TP lists, one case
// per finding kind and per way a satellite is found, and a workbook made by
// new that builds and checks clean against the same list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/commands.h"
#include "cli/new_messages.h"
#include "reference/lists_beside.h"
#include "report/LogStd.h"
#include "support/channel_workbook.h"
#include "support/scan_tables.h"
#include "support/temp_dir.h"

namespace {

using namespace test_support;

// Tests check --against and new. check --against compares a workbook's satellites and TPs with TP
// lists, given as XML satellite files, [CHANNEL] scan tables or folders of them. new writes a
// workbook from those lists for chosen longitudes, and build, show, export and cells read that
// workbook back. The fixture writes a single sheet named "Ku" and runs RunCheck with a ListOptions
// of list paths and an optional tolerance in MHz. In the XML written here, frequencies are in kHz,
// symbol rates in symbols per second and positions in tenths of a degree. So frequency='11778000'
// position='130' matches a workbook TP 11778 at 13E.
const std::string kSatellitesXml = ZEMBRA_TEST_DATA "/lists/satellites.xml";
const std::string kHotbird = ZEMBRA_TEST_DATA "/lists/Hotbird-13.0E.conf";

class ReferenceChecks : public ::testing::Test {
 protected:
  void SetUp() override { report_testing::ResetReportState(dir_.dir()); }
  void TearDown() override { report_testing::ResetReportState(""); }

  // The sheet is always "Ku", so every expected message reads "of 'Ku'".
  std::string Workbook(const std::vector<ChannelRow>& rows, const char* name = "book.xlsx") {
    const std::string path = (dir_.path() / name).string();
    WriteChannelWorkbook(path, {{"Ku", rows}});
    return path;
  }
  // The ListOptions value carries the list paths and, where given, the tolerance. The streams are
  // emptied before each run.
  int Check(const std::string& workbook, zembra_cli::ListOptions lists, bool json = false) {
    out_.str("");
    err_.str("");
    return zembra_cli::RunCheck(workbook, json, out_, err_, lists);
  }

  TempDir dir_;
  std::ostringstream out_, err_;
};

TEST_F(ReferenceChecks, EachKindOfFinding) {
  const ChannelRow astra = {"#Astra", "19.2E", "9750", "10600"};
  const struct {
    const char* title;
    std::vector<ChannelRow> rows;
    const char* kind;  // nullptr: no finding
    int line;
    const char* says;
    // 2 MHz unless a case sets it: 11780 matches 11778, and 11787 does not.
    double tolerance = 2;
  } cases[] = {
      {"a TP of the list", {astra, {"", "11778", "27500", "V"}}, nullptr, 0, ""},
      {"within the tolerance", {astra, {"", "11780", "27500", "V"}}, nullptr, 0, ""},
      {"a typo in the frequency",
       {astra, {"", "11787", "27500", "V"}},
       "tp-not-in-list",
       3,
       "11787 V is not in the list within 2 MHz; the nearest there: 11778 V 27500, "
       "11836.5 H 27500"},
      {"the tolerance narrowed",
       {astra, {"", "11779", "27500", "V"}},
       "tp-not-in-list",
       3,
       "within 0 MHz",
       0},
      {"the other polarity",
       {astra, {"", "11778", "27500", "H"}},
       "polarisation-differs",
       3,
       "11778 H: the list has 11778 only as V"},
      {"a symbol rate a zero short",
       {astra, {"", "11778", "2750", "V"}},
       "symbol-rate-differs",
       3,
       "has the symbol rate 2750, the list 27500"},
      {"a TP of the second <sat> at the position",
       {astra, {"", "12603", "22000", "H"}},
       nullptr,
       0,
       ""},
      {"circular right taken as vertical",
       {{"#Asia", "105.5°E", "5150", "5150"}, {"", "3780", "28100", "V"}},
       nullptr,
       0,
       ""},
      {"circular left is not vertical",
       {{"#Asia", "105.5E", "5150", "5150"}, {"", "3760", "26000", "V"}},
       "polarisation-differs",
       3,
       "only as L (taken as H)"},
      {"found by name without a longitude",
       {{"#ASTRA1P", "n/a", "9750", "10600"}, {"", "12603", "22000", "H"}},
       nullptr,
       0,
       ""},
      {"a west longitude",
       {{"#Hispasat", "30 W", "9750", "10600"}, {"", "11731", "27500", "V"}},
       nullptr,
       0,
       ""},
      {"a position no list has",
       {{"#Eutelsat", "7E", "9750", "10600"}, {"", "11778", "27500", "V"}},
       "satellite-not-in-list",
       2,
       "no satellite of the lists is at 7.0E; the nearest: 13.0E 'Hotbird-13.0E'"},
      {"no longitude and an unknown name",
       {{"#Mystery", "somewhere", "9750", "10600"}, {"", "11778", "27500", "V"}},
       "satellite-not-in-list",
       2,
       "the longitude \"somewhere\" is not one this check reads"},
      {"the dvbv5 list",
       {{"#Hotbird", "13.0E", "9750", "10600"}, {"", "10992", "27500", "V"}},
       nullptr,
       0,
       ""},
  };
  // Each case rewrites book.xlsx and checks it against both test lists.
  for (const auto& c : cases) {
    const int status = Check(Workbook(c.rows), {{kSatellitesXml, kHotbird}, c.tolerance});
    const std::string out = out_.str();
    if (c.kind == nullptr) {
      EXPECT_EQ(status, zembra_cli::kOk) << c.title << "\n" << out << err_.str();
      continue;
    }
    EXPECT_EQ(status, zembra_cli::kFindings) << c.title << "\n" << out;
    const std::string head =
        std::string(c.kind) + ": line " + std::to_string(c.line) + " of 'Ku': ";
    EXPECT_NE(out.find(head), std::string::npos) << c.title << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.title << "\n" << out;
    // Three line ends are expected. A second finding line would raise the count, so this also
    // proves the case finds nothing else.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3)
        << c.title << ": one finding and the summary\n"
        << out;
  }
}

TEST_F(ReferenceChecks, SummaryAndJsonCarryTheListsValues) {
  const std::string book = Workbook({{"#Astra", "19.2E", "9750", "10600"},
                                     {"", "11778", "2750", "V"},
                                     {"", "11787", "27500", "V"}});
  EXPECT_EQ(Check(book, {{kSatellitesXml}}), zembra_cli::kFindings);
  EXPECT_NE(out_.str().find("against the lists: line 2 of 'Ku': 'Astra' at '19.2E' is 19.2E "
                            "'19.2E Astra 1KR/1L/1M/1N', 19.2E 'Astra 1P': 1 of 2 TPs in "
                            "the list, 0 with the other polarity, 1 not in the list; the list "
                            "has 3 more on this satellite's band"),
            std::string::npos)
      << out_.str();
  Check(book, {{kSatellitesXml}}, /*json=*/true);
  const auto json = nlohmann::json::parse(out_.str());
  EXPECT_EQ(json["counts"]["symbol-rate-differs"], 1);
  EXPECT_EQ(json["counts"]["tp-not-in-list"], 1);
  const auto& differs = json["findings"][0];
  EXPECT_EQ(differs["kind"], "symbol-rate-differs");
  EXPECT_EQ(differs["value"], "2750");
  EXPECT_EQ(differs["list"][0]["frequency"], 11778);
  EXPECT_EQ(differs["list"][0]["polarisation"], "V");
  EXPECT_EQ(differs["list"][0]["symbolRate"], 27500);
  EXPECT_EQ(differs["list"][0]["line"], 7);
  // The not-in-list finding carries the three nearest list TPs. The second of them, 11836.5, shows
  // that frequencies keep their fraction.
  EXPECT_EQ(json["findings"][1]["list"].size(), 3u);
  EXPECT_EQ(json["findings"][1]["list"][1]["frequency"], 11836.5);
  EXPECT_EQ(json["againstLists"][0]["matched"], 1);
  EXPECT_EQ(json["againstLists"][0]["leftOut"], 3);
}

// The same file given twice must not count its TPs twice. The againstLists entry must equal the
// one from a single copy.
TEST_F(ReferenceChecks, AListGivenTwiceCountsEachTpOnce) {
  const std::string book =
      Workbook({{"#Astra", "19.2E", "9750", "10600"}, {"", "11778", "27500", "V"}});
  Check(book, {{kSatellitesXml}}, /*json=*/true);
  const auto once = nlohmann::json::parse(out_.str())["againstLists"][0];
  Check(book, {{kSatellitesXml, kSatellitesXml}}, /*json=*/true);
  const auto twice = nlohmann::json::parse(out_.str())["againstLists"][0];
  EXPECT_EQ(once["leftOut"], 3);
  EXPECT_EQ(twice, once);
}

// Position 1800 is 180.0 degrees, and east and west notations of it must all find it. The three
// spellings also show that a space and ".0" are read.
TEST_F(ReferenceChecks, OneHundredEightyEastIsOneHundredEightyWest) {
  const std::string list = (dir_.path() / "pacific.xml").string();
  std::ofstream(list) << "<satellites><sat name='Intelsat 18' position='1800'><transponder "
                         "frequency='12500000' symbol_rate='27500000' polarization='0'/>"
                         "</sat></satellites>";
  // The TP is 12500 H and the list has polarization='0' at 12500000 kHz, so each spelling should
  // check with kOk.
  for (const char* longitude : {"180W", "180E", "180.0 W"}) {
    EXPECT_EQ(
        Check(Workbook({{"#Intelsat", longitude, "9750", "10600"}, {"", "12500", "27500", "H"}}),
              {{list}}),
        zembra_cli::kOk)
        << longitude << "\n"
        << out_.str();
  }
  std::ostringstream out, err;
  // new must also take 180W as this list's position.
  EXPECT_EQ(zembra_cli::RunNew({list}, {"180W"}, std::nullopt, (dir_.path() / "new.xlsx").string(),
                               out, err),
            zembra_cli::kOk)
      << err.str();
}

// One entry of this list has a symbol rate that is no whole number. It is skipped and reported on
// stderr, the rest of the list is still used, and the status stays kOk.
TEST_F(ReferenceChecks, ASkippedListEntryIsToldAndTheListUsed) {
  const std::string palapa = ZEMBRA_TEST_DATA "/lists/PalapaC2_C-113.0E";
  const std::string book =
      Workbook({{"#Palapa D", "113E", "5150", "5150"}, {"", "3746", "4400", "H"}});
  EXPECT_EQ(Check(book, {{palapa}}), zembra_cli::kOk) << out_.str() << err_.str();
  EXPECT_EQ(err_.str(), "zembra-tp: skipped 1 TP entry of '" + palapa +
                            "': line 28: SYMBOL_RATE = 663-000 is no whole number\n");
  // The JSON output names the skipped entry by file and line, as stderr does.
  Check(book, {{palapa}}, /*json=*/true);
  const auto json = nlohmann::json::parse(out_.str());
  EXPECT_EQ(json["skippedListEntryCount"], 1);
  EXPECT_EQ(json["skippedListEntries"][0]["file"], palapa);
  EXPECT_EQ(json["skippedListEntries"][0]["line"], 28);
  // new tells it too, and uses the rest.
  std::ostringstream out, err;
  EXPECT_EQ(zembra_cli::RunNew({palapa}, {"113E"}, std::nullopt,
                               (dir_.path() / "new.xlsx").string(), out, err),
            zembra_cli::kOk);
  EXPECT_NE(err.str().find("skipped 1 TP entry"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("113.0E 'PalapaC2_C': 2 TPs on the band of the LNB 5150/5150"),
            std::string::npos)
      << out.str();
}

// Lists file a satellite's C-band entry a tenth off its position
// ("76.5E C-band Apstar 7" at 766); the name's position finds it too. Two
// lists that give one TP a MHz apart give it once.
TEST_F(ReferenceChecks, ListsAsRealListsFileThem) {
  // Positions 765 and 766 both lie near 76.5E. The workbook TP 3629 H matches only the C-band
  // entry, which is filed at 766.
  const std::string list = (dir_.path() / "bands.xml").string();
  std::ofstream(list)
      << "<satellites><sat name='76.5E Ku-band Apstar 7' position='765'><transponder "
         "frequency='10973000' symbol_rate='24500000' polarization='1'/></sat>"
         "<sat name='76.5E C-band Apstar 7' position='766'><transponder frequency='3629000' "
         "symbol_rate='7500000' polarization='0'/></sat></satellites>";
  const std::string other = (dir_.path() / "Apstar7-76.5E").string();
  // The second list gives 3630 MHz, 1 MHz from the XML's 3629. leftOut 0 shows the two were
  // counted as one TP.
  std::ofstream(other) << "[CHANNEL]\n FREQUENCY = 3630000\n POLARIZATION = HORIZONTAL\n "
                          "SYMBOL_RATE = 7500000\n";
  EXPECT_EQ(Check(Workbook({{"#Apstar 7", "76.5E", "5150", "5150"}, {"", "3629", "7500", "H"}}),
                  {{list, other}}, /*json=*/true),
            zembra_cli::kOk)
      << out_.str();
  EXPECT_EQ(nlohmann::json::parse(out_.str())["againstLists"][0]["leftOut"], 0);
  std::ostringstream out, err;
  const std::string book = (dir_.path() / "new.xlsx").string();
  // new is given "c-band" as the LNB. Its message names the satellite "Apstar 7", without the
  // position that starts the list's name.
  ASSERT_EQ(zembra_cli::RunNew({list, other}, {"76.5E"}, "c-band", book, out, err), zembra_cli::kOk)
      << err.str();
  EXPECT_NE(out.str().find("76.5E 'Apstar 7': 1 TP on the band of the LNB 5150/5150"),
            std::string::npos)
      << out.str();
}

// A satellite found by its name: the list's name without its position, or
// cut as new cuts it.
TEST_F(ReferenceChecks, FoundByNameAsWorkbooksWriteIt) {
  // The longitude "unknown" cannot be read, so each satellite can only be found by its name.
  const struct {
    const char* name;
    const char* tp;
    bool found;
  } cases[] = {
      {"#Astra 1KR/1L", "11778", true},       // cut to 12 bytes, as new writes it
      {"#ASTRA1KR/1L/1M/1N", "11778", true},  // spaces and letter case aside
      {"#Hispasat", "11731", true},           // "30.0W Hispasat" without its position
      {"#Astra", "11778", false},             // not cut: the whole name
  };
  for (const auto& c : cases) {
    // found means the output has no satellite-not-in-list finding.
    Check(Workbook({{c.name, "unknown", "9750", "10600"}, {"", c.tp, "27500", "V"}}),
          {{kSatellitesXml}});
    EXPECT_EQ(out_.str().find("satellite-not-in-list") == std::string::npos, c.found)
        << c.name << "\n"
        << out_.str();
  }
  // A list that places "Astra-2E" elsewhere keeps the name whole, and finds it.
  const std::string list = (dir_.path() / "astra2e.xml").string();
  // This list holds one satellite, named exactly "Astra-2E", at position 282.
  std::ofstream(list) << "<satellites><sat name='Astra-2E' position='282'><transponder "
                         "frequency='11778000' symbol_rate='27500000' polarization='1'/></sat>"
                         "</satellites>";
  Check(Workbook({{"#Astra-2E", "unknown", "9750", "10600"}, {"", "11778", "27500", "V"}}),
        {{list}});
  EXPECT_EQ(out_.str().find("satellite-not-in-list"), std::string::npos) << out_.str();
}

// A list whose names run on: every message names them in a line.
TEST_F(ReferenceChecks, LongListNamesAreCutInMessages) {
  // Five satellites at 13.0E, each with a name of 100000 repeated letters. The whole list is
  // written before the check reads it.
  const std::string list = (dir_.path() / "long.xml").string();
  {
    std::ofstream file(list);
    file << "<satellites>";
    for (int k = 0; k < 5; ++k) {
      file << "<sat name='" << std::string(100000, static_cast<char>('a' + k))
           << "' position='130'><transponder frequency='11778000' symbol_rate='27500000' "
              "polarization='1'/></sat>";
    }
    file << "</satellites>";
  }
  // The workbook TP 12000 is not in this list, so a finding lists nearest satellites or TPs with
  // those names. It must stay under 4000 bytes and end with "and 2 more".
  EXPECT_EQ(Check(Workbook({{"#X", "13E", "9750", "10600"}, {"", "12000", "27500", "V"}}), {{list}},
                  /*json=*/true),
            zembra_cli::kFindings);
  EXPECT_LT(out_.str().size(), 4000u) << out_.str().substr(0, 400);
  EXPECT_NE(out_.str().find("and 2 more"), std::string::npos);
}

TEST_F(ReferenceChecks, ABadListEndsTheCheckWithStatusTwo) {
  const std::string list = (dir_.path() / "list.xml").string();
  std::ofstream(list) << "<satellites><sat name='S' position='x'/></satellites>";
  EXPECT_EQ(Check(Workbook({{"#Astra", "19.2E", "9750", "10600"}}), {{list}}),
            zembra_cli::kUsageError);
  EXPECT_NE(err_.str().find("cannot use the TP list '" + list +
                            "': no usable TP: line 1: the position \"x\""),
            std::string::npos)
      << err_.str();
}

// A scan table named as the public ones, with more TPs than a satellite
// row keeps: new splits them into rows the import takes whole, and the
// workbook checks clean against the table.
TEST_F(ReferenceChecks, NewFromAScanTableByItsOwnName) {
  // The table's name ends in a position, "Astra-19.2E". Its 25 TPs run from 11000 to 11480 MHz in
  // 20 MHz steps, with alternating polarity and one symbol rate.
  const std::string table = (dir_.path() / "Astra-19.2E").string();
  {
    std::ofstream file(table);
    for (int k = 0; k < 25; ++k) {
      file << "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = " << 11000000 + k * 20000
           << "\n\tPOLARIZATION = " << (k % 2 ? "VERTICAL" : "HORIZONTAL")
           << "\n\tSYMBOL_RATE = 27500000\n\n";
    }
  }
  const std::string book = (dir_.path() / "new.xlsx").string();
  std::ostringstream out, err;
  ASSERT_EQ(zembra_cli::RunNew({table}, {"19.2E"}, std::nullopt, book, out, err), zembra_cli::kOk)
      << err.str();
  // 25 TPs need two satellite rows: 20 in the first row and 5 in the second.
  EXPECT_EQ(out.str(),
            "19.2E 'Astra': 25 TPs on the band of the LNB 9750/10600; in 2 satellite rows of at "
            "most 20 TPs, as the TP file keeps them\nWrote " +
                book + ": 2 satellite rows, 25 TP rows\n");
  EXPECT_EQ(Check(book, {{table}}, /*json=*/true), zembra_cli::kOk) << out_.str();
  const auto checked = nlohmann::json::parse(out_.str());
  // Checked against the table, both rows count as satellites of the lists, and neither leaves a TP
  // of the table out.
  ASSERT_EQ(checked["againstLists"].size(), 2u);
  for (const auto& satellite : checked["againstLists"])
    EXPECT_EQ(satellite["leftOut"], 0) << "the rows of one satellite have every TP";
  // A second table of another Astra: its rows take names of their own.
  const std::string second = (dir_.path() / "Astra-23.5E").string();
  // The copy gives the same TPs at 23.5E, so new now writes rows for two satellites. The book must
  // still check clean.
  std::filesystem::copy_file(table, second);
  ASSERT_EQ(zembra_cli::RunNew({table, second}, {"19.2E", "23.5E"}, std::nullopt, book, out, err),
            zembra_cli::kOk);
  EXPECT_EQ(Check(book, {{table, second}}), zembra_cli::kOk) << out_.str();
  const std::string tpFile = (dir_.path() / "new.bin").string();
  ASSERT_EQ(zembra_cli::RunBuild(book, tpFile, out, err), zembra_cli::kOk) << err.str();
  std::ostringstream shown;
  zembra_cli::RunShow(tpFile, {}, shown, err);
  // In the built TP file, TPs 0-19 sit under "Astra" and TPs 20-24 under "Astra 2".
  EXPECT_NE(shown.str().find("TPs 0-19 (20)  Astra\n"), std::string::npos) << shown.str();
  EXPECT_NE(shown.str().find("TPs 20-24 (5)  Astra 2\n"), std::string::npos) << shown.str();
}

// Names as the TP file keeps them: without the position, never decoded
// again by the import, never a formula, without line ends.
TEST_F(ReferenceChecks, NewWritesNamesTheTpFileKeeps) {
  const std::string list = (dir_.path() / "names.xml").string();
  {
    std::ofstream file(list);
    file << "<satellites>";
    // The names test the naming rules one by one. One has the position in parentheses, which is
    // dropped. Two hold _xHHHH_ sequences, which stay as text. One begins with "=". One holds an
    // XML character reference for a carriage return, which the TP file shows as a space.
    const char* names[] = {"Astra (19.2E)", "Sat_x0041_", "A_x000D_B", "=1+1", "a&#13;b"};
    for (int k = 0; k < 5; ++k) {
      // Positions 10..50 are 1.0E..5.0E, one name at each, matching the --sat values below.
      file << "<sat name='" << names[k] << "' position='" << (k + 1) * 10
           << "'><transponder frequency='11778000' symbol_rate='27500000' "
              "polarization='1'/></sat>";
    }
    file << "</satellites>";
  }
  const std::string book = (dir_.path() / "new.xlsx").string();
  std::ostringstream out, err;
  ASSERT_EQ(
      zembra_cli::RunNew({list}, {"1E", "2E", "3E", "4E", "5E"}, std::nullopt, book, out, err),
      zembra_cli::kOk)
      << err.str();
  const std::string tpFile = (dir_.path() / "new.bin").string();
  ASSERT_EQ(zembra_cli::RunBuild(book, tpFile, out, err), zembra_cli::kOk) << err.str();
  std::ostringstream shown;
  zembra_cli::RunShow(tpFile, {}, shown, err);
  // show prints each name after two spaces and ends it with a line end. So a find of "  =1+1\n"
  // matches the whole stored name.
  for (const char* name : {"  Astra\n", "  Sat_x0041_\n", "  A_x000D_B\n", "  =1+1\n", "  a b\n"})
    EXPECT_NE(shown.str().find(name), std::string::npos) << name << "\n" << shown.str();
  // Exported and built again, the TP file is the same, every name whole.
  const std::string back = (dir_.path() / "back.xlsx").string();
  const std::string again = (dir_.path() / "again.bin").string();
  // Export, then build again: byte equality shows no name was decoded or changed on the way back.
  ASSERT_EQ(zembra_cli::RunExport(tpFile, back, {}, out, err), zembra_cli::kOk) << err.str();
  ASSERT_EQ(zembra_cli::RunBuild(back, again, out, err), zembra_cli::kOk) << err.str();
  EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(tpFile));
}

TEST_F(ReferenceChecks, NewRefusesWhatItCannotWriteSayingWhy) {
  const std::string book = (dir_.path() / "new.xlsx").string();
  // Each case must give kUsageError with its reason on stderr. The LNB strings cover a malformed
  // pair, a single value and an empty value.
  const struct {
    std::vector<std::string> lists, satellites;
    std::optional<std::string> lnb;
    const char* says;
  } cases[] = {
      {{kSatellitesXml, kHotbird},
       {"7E"},
       std::nullopt,
       "no satellite of the lists is at 7.0E; the nearest: 13.0E 'Hotbird-13.0E', 19.2E '19.2E "
       "Astra 1KR/1L/1M/1N'"},
      {{kSatellitesXml}, {"19.2E"}, "4294977046,10600", "--lnb takes universal"},
      {{kSatellitesXml}, {"19.2E"}, "9750", "--lnb takes universal"},
      {{kSatellitesXml}, {"19.2E"}, "", "--lnb takes universal"},
      {{kSatellitesXml}, {"nowhere"}, std::nullopt, "--sat 'nowhere' is no longitude"},
      {{kSatellitesXml},
       {"105.5E"},
       "universal",
       "none of the lists' 2 TPs at 105.5E is on the band of the LNB 9750/10600"},
      // "--sat 19.2E 13E": the second longitude taken as a list.
      {{kSatellitesXml, "13E"},
       {"19.2E"},
       std::nullopt,
       "'13E' is a longitude: give each satellite its own --sat"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(zembra_cli::RunNew(c.lists, c.satellites, c.lnb, book, out, err),
              zembra_cli::kUsageError)
        << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

TEST_F(ReferenceChecks, NewWorkbookBuildsAndChecksCleanAgainstItsList) {
  const std::string book = (dir_.path() / "new.xlsx").string();
  std::ostringstream out, err;
  // Three longitudes from two lists with a universal LNB. The workbook must check clean against
  // the same lists and hold 3 satellites and 7 TPs.
  ASSERT_EQ(zembra_cli::RunNew({kSatellitesXml, kHotbird}, {"19.2E", "13E", "30W"}, "universal",
                               book, out, err),
            zembra_cli::kOk)
      << err.str();
  EXPECT_EQ(Check(book, {{kSatellitesXml, kHotbird}}), zembra_cli::kOk) << out_.str();
  EXPECT_NE(out_.str().find("3 satellites, 7 TPs"), std::string::npos) << out_.str();

  const std::string tpFile = (dir_.path() / "new.bin").string();
  ASSERT_EQ(zembra_cli::RunBuild(book, tpFile, out, err), zembra_cli::kOk) << err.str();
  std::ostringstream shown;
  zembra_cli::RunShow(tpFile, {}, shown, err);
  // show must give the same counts and the cut names: "Astra 1KR/1L" is 12 bytes, and "Hispasat"
  // has lost its position.
  for (const char* expected :
       {"3 satellites, 7 TPs", "TPs 0-3 (4)  Astra 1KR/1L", "(2)  Hotbird\n", "(1)  Hispasat"})
    EXPECT_NE(shown.str().find(expected), std::string::npos) << expected << "\n" << shown.str();

  // Without --lnb each satellite gets the LNB its TPs need: C-band for the
  // 3400-4200 MHz TPs of 105.5E, universal for 19.2E.
  out.str("");
  // Without --lnb, new picks each satellite's LNB from its TPs. 105.5E gets 5150/5150, and the
  // book still checks clean with 6 TPs.
  ASSERT_EQ(zembra_cli::RunNew({kSatellitesXml}, {"105.5E", "19.2E"}, std::nullopt, book, out, err),
            zembra_cli::kOk);
  EXPECT_NE(out.str().find("105.5E 'AsiaSat 7': 2 TPs on the band of the LNB 5150/5150\n"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(Check(book, {{kSatellitesXml}}), zembra_cli::kOk) << out_.str();
  EXPECT_NE(out_.str().find("2 satellites, 6 TPs"), std::string::npos) << out_.str();
}

// A folder of the public dvb-s tables' count and size is read whole, as
// the dialog reads its "lists", and a workbook that new starts from any one
// table, the last in name order too, checks clean against them all.
TEST_F(ReferenceChecks, AFolderOfThePublicTablesIsReadWhole) {
  const std::filesystem::path folder = dir_.path() / "lists";
  // WriteScanTables returns the path and position of each table it writes. The folder must be read
  // with one list per table and nothing unusable.
  const auto tables = WriteScanTables(folder);
  const auto read = reference::ReadListFolder(folder);
  EXPECT_EQ(read.lists.size(), tables.size());
  EXPECT_TRUE(read.Complete()) << (read.unusable.empty() ? "" : read.unusable.front());
  const std::string book = (dir_.path() / "new.xlsx").string();
  // Each table gets its own new workbook, written over the last one. Each must check clean against
  // the whole folder.
  for (const ScanTable& table : tables) {
    std::ostringstream out, err;
    ASSERT_EQ(zembra_cli::RunNew({table.path}, {table.position}, std::nullopt, book, out, err),
              zembra_cli::kOk)
        << table.path << ": " << err.str();
    EXPECT_EQ(Check(book, {{folder.string()}}), zembra_cli::kOk) << table.path << ":\n"
                                                                 << out_.str() << err_.str();
  }
}

// A list that is not read (no list, too large, past what a folder may take)
// is told, and nothing is then called missing from the lists; what they do
// hold is still checked.
TEST_F(ReferenceChecks, AListNotReadMakesNoClaimOfWhatTheListsLack) {
  const std::filesystem::path folder = dir_.path() / "lists";
  // The workbook mixes the three kinds of result. One TP matches, one has another symbol rate, one
  // is not in the list, and the satellite at 50.0E is at no listed position.
  WriteScanTables(folder, 3);  // at 179.0W (C band), 175.9W and 172.8W
  std::ofstream(folder / "notes.txt") << "not a list\n";
  const std::string book = Workbook({{"#Sat1", "175.9W", "9750", "10600"},
                                     {"", "10714", "22000", "V"},  // the list's
                                     {"", "10787", "30000", "H"},  // another symbol rate
                                     {"", "12000", "27500", "H"},  // not in the list
                                     {"#Nowhere", "50.0E", "9750", "10600"},
                                     {"", "11778", "27500", "V"}});
  // The check is told whole, and its status says a list could not be used.
  EXPECT_EQ(Check(book, {{folder.string()}}), zembra_cli::kUsageError) << out_.str();
  EXPECT_NE(err_.str().find("zembra-tp: not used: '" + (folder / "notes.txt").string() + "': "),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(out_.str().find("not-in-list"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("symbol-rate-differs"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("Not every list could be read, so no satellite or TP is called "
                            "missing from them."),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("'Nowhere' at '50.0E' is in none of the lists read"), std::string::npos)
      << out_.str();
  Check(book, {{folder.string()}}, /*json=*/true);
  EXPECT_EQ(nlohmann::json::parse(out_.str())["listsComplete"], false);
  // Every file read and a list: the same workbook is told what the lists lack.
  std::filesystem::remove(folder / "notes.txt");
  Check(book, {{folder.string()}});
  EXPECT_NE(out_.str().find("tp-not-in-list"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("satellite-not-in-list"), std::string::npos) << out_.str();
  EXPECT_EQ(out_.str().find("Not every list"), std::string::npos) << out_.str();
  Check(book, {{folder.string()}}, /*json=*/true);
  EXPECT_EQ(nlohmann::json::parse(out_.str())["listsComplete"], true);

  // Lists past what a folder may take together are not read, and told.
  for (const char* name : {"x1", "x2", "x3"}) {
    std::ofstream(folder / name) << "# padding\n";
    std::filesystem::resize_file(folder / name, reference::kMaxListsBytes / 3);
  }
  const auto read = reference::ReadListFolder(folder);
  EXPECT_EQ(read.lists.size(), 3u);
  EXPECT_EQ(read.notRead, 1u);
  EXPECT_FALSE(read.Complete());
  EXPECT_EQ(Check(book, {{folder.string()}}), zembra_cli::kUsageError);
  EXPECT_NE(err_.str().find("zembra-tp: not read: 1 file in '" + folder.string() + "'"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(out_.str().find("not-in-list"), std::string::npos) << out_.str();
  // A folder without a list is a list that cannot be used.
  const std::filesystem::path empty = dir_.path() / "empty";
  // An empty folder yields no list, so the check ends with kUsageError.
  std::filesystem::create_directories(empty);
  EXPECT_EQ(Check(book, {{empty.string()}}), zembra_cli::kUsageError);
  EXPECT_NE(err_.str().find("holds no usable list"), std::string::npos) << err_.str();
}

// What new says of a satellite: with none, one and many TPs of the lists
// usable, and more of them off the band or out of the receiver's ranges.
TEST(NewMessages, NoneOneAndManyUsableTps) {
  // The chosen lambda builds a ChosenSatellite with a given number of usable TPs, all the same TP,
  // on a 9750/10600 LNB. It also sets how many TPs lie off that band or outside the receiver's
  // ranges, and how many entries gave another symbol rate.
  const auto chosen = [](std::size_t usable, std::size_t offBand, std::size_t outOfRange,
                         std::size_t otherRates = 0) {
    reference::ChosenSatellite c;
    c.otherRates = otherRates;
    c.lnb = {9750, 10600};
    c.name = "Astra";
    c.tps.resize(usable, {11778, 'V', 27500});
    c.offBand = offBand;
    c.outOfRange = outOfRange;
    return c;
  };
  const struct {
    reference::ChosenSatellite satellite;
    std::size_t rows;
    const char* says;
  } used[] = {
      {chosen(1, 0, 0), 1, "19.2E 'Astra': 1 TP on the band of the LNB 9750/10600\n"},
      {chosen(1, 1, 0), 1,
       "19.2E 'Astra': 1 TP on the band of the LNB 9750/10600; 1 more TP of the lists there off "
       "that band needs another LNB\n"},
      {chosen(25, 3, 2), 2,
       "19.2E 'Astra': 25 TPs on the band of the LNB 9750/10600 (2 more outside the receiver's "
       "ranges); 3 more TPs of the lists there off that band need another LNB; in 2 satellite "
       "rows of at most 20 TPs, as the TP file keeps them\n"},
      {chosen(2, 0, 0, 1), 1,
       "19.2E 'Astra': 2 TPs on the band of the LNB 9750/10600; 1 entry of the lists gives a TP "
       "taken another symbol rate; the first given is written\n"},
      {chosen(2, 0, 0, 3), 1,
       "19.2E 'Astra': 2 TPs on the band of the LNB 9750/10600; 3 entries of the lists give a TP "
       "taken another symbol rate; the first given is written\n"},
  };
  // The position is in tenths of a degree with east positive: 192 prints as 19.2E. rows is the
  // number of satellite rows written. The row sentence appears only when it is above 1.
  for (const auto& c : used)
    EXPECT_EQ(zembra_cli::ChosenSatelliteText(c.satellite, 192, c.rows), c.says);
  const struct {
    reference::ChosenSatellite satellite;
    std::optional<reference::Lnb> asked;
    const char* says;
  } none[] = {
      {chosen(0, 1, 0), reference::Lnb{9750, 10600},
       "the lists' one TP at 11.0W is not on the band of the LNB 9750/10600 within the "
       "receiver's ranges; --lnb LO1,LO2 (each 5000..11300 MHz) names another LNB, where one "
       "takes it"},
      {chosen(0, 0, 1), std::nullopt,
       "the lists' one TP at 11.0W is not on the band of a universal or a C-band LNB within "
       "the receiver's ranges; --lnb LO1,LO2 (each 5000..11300 MHz) names another LNB, where "
       "one takes it"},
      {chosen(0, 2, 1), reference::Lnb{5150, 5150},
       "none of the lists' 3 TPs at 11.0W is on the band of the LNB 5150/5150 within the "
       "receiver's ranges; --lnb LO1,LO2 (each 5000..11300 MHz) names another LNB, where one "
       "takes them"},
  };
  // -110 is 11.0 degrees west, as each expected text shows.
  for (const auto& c : none)
    EXPECT_EQ(zembra_cli::NoUsableTpText(c.satellite, -110, c.asked), c.says);
}

// A list that gives one TP twice with two symbol rates (the public Amos-4w
// table does): the first is written, and new says so.
TEST_F(ReferenceChecks, NewTellsATpGivenAgainWithAnotherSymbolRate) {
  const std::string list = (dir_.path() / "Amos-4.0W").string();
  // Entries A and B give 10722 V with 27500 and then 30000. Entry C is a second TP, so new counts
  // 2 TPs and one entry with another symbol rate.
  std::ofstream(list) << "[A]\n\tFREQUENCY = 10722000\n\tPOLARIZATION = VERTICAL\n"
                         "\tSYMBOL_RATE = 27500000\n"
                         "[B]\n\tFREQUENCY = 10722000\n\tPOLARIZATION = VERTICAL\n"
                         "\tSYMBOL_RATE = 30000000\n"
                         "[C]\n\tFREQUENCY = 10758000\n\tPOLARIZATION = VERTICAL\n"
                         "\tSYMBOL_RATE = 27500000\n";
  const std::string book = (dir_.path() / "new.xlsx").string();
  std::ostringstream out, err;
  ASSERT_EQ(zembra_cli::RunNew({list}, {"4W"}, std::nullopt, book, out, err), zembra_cli::kOk)
      << err.str();
  EXPECT_NE(out.str().find("'Amos': 2 TPs on the band of the LNB 9750/10600; 1 entry of the "
                           "lists gives a TP taken another symbol rate; the first given is "
                           "written\n"),
            std::string::npos)
      << out.str();
  std::ostringstream cells;
  // cells prints the workbook's cells separated by tabs, numbers with eight decimals. The 10722
  // row must carry 27500, the first rate given.
  zembra_cli::RunCells(book, cells, err);
  EXPECT_NE(cells.str().find("\t10722.00000000\t27500.00000000\tV"), std::string::npos)
      << cells.str();
}

}  // namespace
