// zembra-tp check and build --strict: one workbook per kind of finding.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "checks/import_checker.h"
#include "checks/number_reading.h"
#include "checks/record_checks.h"
#include "cli/commands.h"
#include "os/system.h"
#include "platform/codepage.h"
#include "report/LogStd.h"
#include "support/channel_workbook.h"
#include "support/temp_dir.h"

namespace {

using namespace test_support;

// Tests the workbook checks behind the check command and build --strict, one workbook per kind of
// finding. Each test writes a workbook into a temporary folder, runs zembra_cli::RunCheck in text
// or JSON mode, and reads the captured output. The KindCases table drives two tests. Each case
// holds one mistake, with the kind, sheet, line, exit status and message fragment it should give.
// The first test checks what check finds; the second checks whether a strict build refuses that
// case. Report state is reset into the temporary folder around every test, so a test can tell
// whether a report was written. The last tests call ImportChecker, PartialReading and TuningOf
// directly.
const ChannelRow kKuSatellite = {"#Astra", "19.2", "9750", "10600"};
const ChannelRow kCSatellite = {"#Asia", "105.5", "5150", "5150"};
// The empty first cell has no "#", so the row is read as a TP. A satellite row puts longitude, LO1
// and LO2 in the same three columns, which is why the headers pair names such as "Fre(Longitude)".
ChannelRow Tp(int fre, const char* polar = "H", const char* symbolRate = "27500") {
  return {"", std::to_string(fre), symbolRate, polar};
}
// A satellite and its TPs, every TP tunable behind a Ku LNB.
std::vector<ChannelRow> KuBlock(const std::string& name, int tps) {
  std::vector<ChannelRow> rows = {{"#" + name, "19.2", "9750", "10600"}};
  // Frequencies step by 20 MHz: with 20 TPs the last is 10714 + 20 * 19 = 11094, still below
  // 11700. Every TP is distinct and the polarity alternates, H for even i and V for odd i, so a
  // block adds no tp-duplicate or tuning finding.
  for (int i = 0; i < tps; ++i) rows.push_back(Tp(10714 + 20 * i, i % 2 ? "V" : "H"));
  return rows;
}
std::vector<ChannelRow> Join(std::vector<std::vector<ChannelRow>> parts) {
  std::vector<ChannelRow> rows;
  for (auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

class ImportChecks : public ::testing::Test {
 protected:
  // Each test starts with the report pointed into its own temporary folder. TearDown clears the
  // report path so no later test writes there.
  void SetUp() override { report_testing::ResetReportState(dir_.dir()); }
  void TearDown() override { report_testing::ResetReportState(""); }

  // Every call writes to the same book.xlsx, so a loop over cases replaces the previous workbook.
  std::string Workbook(const std::vector<ChannelTable>& tables) {
    const std::string path = (dir_.path() / "book.xlsx").string();
    WriteChannelWorkbook(path, tables);
    return path;
  }
  // The streams are emptied first, so out_ holds only this run. CheckJson parses out_ whole and
  // would fail on text left from an earlier run.
  int Check(const std::string& workbook, bool json = false) {
    out_.str("");
    err_.str("");
    return zembra_cli::RunCheck(workbook, json, out_, err_);
  }
  // If the output is not JSON, nlohmann::json::parse throws and the test fails there.
  nlohmann::json CheckJson(const std::string& workbook, int* status = nullptr) {
    const int code = Check(workbook, true);
    if (status) *status = code;
    return nlohmann::json::parse(out_.str());
  }

  TempDir dir_;
  std::ostringstream out_, err_;
};

// One workbook with one mistake, and where its finding must appear. A line of 0 marks a finding
// about a whole sheet, such as sheet-not-read. The status is compared with RunCheck's return
// value. The strict-build test only takes cases whose status equals zembra_cli::kFindings.
struct KindCase {
  const char* title;
  std::vector<ChannelTable> tables;
  const char* kind;
  const char* sheet;
  int line;
  int status;
  const char* says;  // a part of the message
};

std::vector<KindCase> KindCases() {
  std::vector<ChannelRow> full;  // 21 satellites of 20 TPs, then 2 more
  for (int k = 0; k < 23; ++k) {
    const auto block = KuBlock("S" + std::to_string(k), 20);
    full.insert(full.end(), block.begin(), block.end());
  }
  // An error cell in the name column reads as no "#", to the import and to
  // the count of the rows it did not read.
  std::vector<ChannelRow> fullWithErrorName = full;
  fullWithErrorName.push_back({"=#N/A", "10714", "27500", "H"});
  // A clean first sheet, shared by the cases whose mistake sits on a second sheet.
  ChannelTable ku{"Ku band", {kKuSatellite, Tp(10714), Tp(11778, "V")}};
  std::vector<ChannelRow> emptyRun = {kKuSatellite, Tp(10714)};
  for (int i = 0; i < 15; ++i) emptyRun.push_back({"", "", "", ""});
  emptyRun.push_back({"", "", "", "", "", "", "", "stray"});
  return {
      {"a range entry with its value and range",
       {{"Ku band", {kKuSatellite, Tp(10714), Tp(99999)}}},
       "report",
       "Ku band",
       4,
       1,
       "Fre(Longitude) \"99999\" is outside 1200..14500"},
      {"a warning of a good import",
       {{"Ku band", {kKuSatellite, Tp(10714), {"", "10758", "", "H"}}}},
       "report",
       "Ku band",
       4,
       4,
       "SymbolRate(LocalFre1) is empty: the row is skipped"},
      {"a long name",
       {{"Ku band", {{"#Astra 19.2E Ku-band", "19.2", "9750", "10600"}, Tp(10714)}}},
       "name-truncated",
       "Ku band",
       2,
       4,
       "keeps its first 12, \"Astra 19.2E \""},
      {"two names equal once cut",
       {{"Ku band", Join({KuBlock("Hotbird 13.0", 1), KuBlock("Hotbird 13.0", 1)})}},
       "name-duplicate",
       "Ku band",
       4,
       4,
       "the same as that of the satellite on line 2 of 'Ku band'"},
      {"25 TPs under one satellite",
       {{"Ku band", KuBlock("Astra", 25)}},
       "tp-limit",
       "Ku band",
       23,
       4,
       "5 TPs past the 20th of the satellite on line 2 of 'Ku band' (lines 23..27)"},
      {"more than the TP file holds",
       {{"Full", full}},
       "capacity",
       "Full",
       424,
       4,
       "1982 of 2016 record bytes used, 21 satellites and 401 TPs): this TP and 2 satellite rows "
       "and 58 TP rows after it"},
      {"an error cell in a name after a full TP file",
       {{"Full", fullWithErrorName}},
       "capacity",
       "Full",
       424,
       4,
       "this TP and 2 satellite rows and 59 TP rows after it"},
      {"units after a number",
       {{"C band", {kCSatellite, {"", "3706 MHz", "27500", "H"}}}},
       "number-read-in-part",
       "C band",
       3,
       4,
       "the text after the number is ignored: it is read as 3706"},
      {"a symbol rate in MS/s",
       {{"C band", {kCSatellite, {"", "3706", "27.5", "H"}}}},
       "number-read-in-part",
       "C band",
       3,
       4,
       "the fraction is dropped: it is read as 27"},
      {"an exponent",
       {{"C band", {kCSatellite, {"", "3706", "'2.75e4", "H"}}}},
       "number-read-in-part",
       "C band",
       3,
       4,
       "the exponent is ignored: it is read as 2"},
      {"a thousands separator",
       {{"Ku band", {kKuSatellite, {"", "11778", "27,500", "V"}}}},
       "number-read-in-part",
       "Ku band",
       3,
       4,
       "the thousands separator ends the number: it is read as 27"},
      {"a TP given twice",
       {{"Ku band", {kKuSatellite, Tp(11778, "V"), Tp(10714), Tp(11778, "V")}}},
       "tp-duplicate",
       "Ku band",
       5,
       4,
       "the TP 11778 V 27500 is already on line 3 of 'Ku band'"},
      {"one TP with two symbol rates",
       {{"Ku band", {kKuSatellite, Tp(11778, "V"), Tp(11778, "V", "30000")}}},
       "tp-conflict",
       "Ku band",
       4,
       4,
       "with the symbol rate 27500, here 30000"},
      {"TPs before the first satellite",
       {{"Ku band", {Tp(10714), Tp(10758), kKuSatellite, Tp(11778)}}},
       "tp-without-satellite",
       "Ku band",
       2,
       4,
       "2 TP rows (to line 3 of 'Ku band') come before"},
      {"TPs atop a second sheet",
       {ku, {"More", Join({{Tp(10818), Tp(10862)}, KuBlock("Hotbird", 1)})}},
       "tp-without-satellite",
       "More",
       2,
       4,
       "the receiver counts them to the satellite on line 2 of 'Ku band'"},
      {"a satellite without TPs",
       {{"Ku band", Join({KuBlock("Astra", 0), KuBlock("Hotbird", 1)})}},
       "satellite-without-tp",
       "Ku band",
       2,
       4,
       "the satellite \"Astra\" has no TP"},
      {"a sheet with near-miss headers",
       {ku,
        {"Hotbird",
         {kKuSatellite, Tp(10714)},
         {"ProgName(SateName)", "Fre (Longitude)", "Symbol Rate", "Polar(LocalFre2)"}}},
       "sheet-not-read",
       "Hotbird",
       0,
       4,
       "no column \"Fre(Longitude)\" (the header \"Fre (Longitude)\" is close: write it as "
       "\"Fre(Longitude)\"), \"SymbolRate(LocalFre1)\" (the header \"Symbol Rate\" is close"},
      {"empty rows down to a stray value",
       {{"Ku band", emptyRun}},
       "empty-rows",
       "Ku band",
       4,
       4,
       "lines 4..19 are empty (16 rows, each with three warnings in the report); the sheet "
       "reaches down to them only because of the value \"stray\" in H19"},
      {"a Ku frequency behind a C-band LNB",
       {{"C band", {kCSatellite, Tp(3706), Tp(11500)}}},
       "tuning",
       "C band",
       4,
       4,
       "the tuner would see 6350 MHz (|11500 - 5150|"},
  };
}

// Each kind is found where it is, said with its value, and gives its exit status.
TEST_F(ImportChecks, EachKindIsFoundOnItsLine) {
  // Every case writes its own workbook and is checked in JSON. SCOPED_TRACE names the case in any
  // failure.
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.title);
    int status = -1;
    const nlohmann::json result = CheckJson(Workbook(c.tables), &status);
    EXPECT_EQ(status, c.status);
    const auto& findings = result["findings"];
    // A finding must match kind, sheet and line together. The message fragment is checked
    // afterwards, on that one finding.
    const auto found = std::find_if(findings.begin(), findings.end(), [&](const auto& f) {
      return f["kind"] == c.kind && f["sheet"] == c.sheet && f["line"] == c.line;
    });
    ASSERT_NE(found, findings.end()) << result.dump(2);
    EXPECT_NE((*found)["message"].get<std::string>().find(c.says), std::string::npos)
        << (*found)["message"];
    // Nothing else is found where the workbook holds only this mistake,
    // but what the mistake itself writes into the report.
    for (const auto& f : findings) {
      // Report findings are let through, because a case such as the empty symbol rate writes
      // report entries besides its own kind.
      if (f["kind"] != c.kind && f["kind"] != "report") ADD_FAILURE() << f.dump();
    }
  }
}

// The JSON holds the same findings as the text, with every key every time.
TEST_F(ImportChecks, JsonReadsBackAsTheText) {
  const std::string book = Workbook({{"Ku band",
                                      {{"#Astra 19.2E Ku-band", "19.2", "9750", "10600"},
                                       Tp(10714),
                                       {"", "11778 MHz", "27500", "V"}}},
                                     {"Notes", {{"a note"}}, {"Remarks"}}});
  int status = -1;
  const nlohmann::json result = CheckJson(book, &status);
  EXPECT_EQ(status, zembra_cli::kFindings);
  EXPECT_EQ(result["imported"], true);
  EXPECT_EQ(result["satellites"], 1);
  EXPECT_EQ(result["tps"], 2);
  EXPECT_EQ(result["recordBytes"], 26);
  EXPECT_EQ(result["recordArea"], 2016);
  EXPECT_EQ(result["findingCount"], 2);
  EXPECT_EQ(result["counts"]["name-truncated"], 1);
  EXPECT_EQ(result["counts"]["number-read-in-part"], 1);
  EXPECT_EQ(result["counts"]["sheet-not-read"], 0);  // a sheet of notes is not a channel list
  ASSERT_EQ(result["findings"].size(), 2u);
  const auto& cut = result["findings"][1];
  EXPECT_EQ(cut["kind"], "number-read-in-part");
  EXPECT_EQ(cut["sheet"], "Ku band");
  EXPECT_EQ(cut["line"], 4);
  EXPECT_EQ(cut["column"], "Fre(Longitude)");
  EXPECT_EQ(cut["value"], "11778 MHz");
  // Every finding carries all six keys, so JSON readers never need to test for one.
  for (const auto& f : result["findings"]) {
    for (const char* key : {"kind", "sheet", "line", "column", "value", "message"})
      EXPECT_TRUE(f.contains(key)) << key;
  }
  // Text mode writes one line per finding, "kind: line N of 'sheet': message", then a summary line
  // that starts with the workbook path.
  Check(book);
  EXPECT_EQ(
      out_.str(),
      "name-truncated: line 2 of 'Ku band': the name \"Astra 19.2E Ku-band\" has 19 bytes; "
      "the TP file keeps its first 12, \"Astra 19.2E \": shorten it to 12 bytes\n"
      "number-read-in-part: line 4 of 'Ku band': Fre(Longitude) \"11778 MHz\": the text after "
      "the number is ignored: it is read as 11778; write the number alone\n" +
          book +
          ": imported, 1 satellite, 2 TPs, 26 of 2016 record bytes used; 2 findings "
          "(1 name-truncated, 1 number-read-in-part).\n");
  // The import wrote no report entry, so there is no report to name.
  EXPECT_FALSE(std::filesystem::exists(CLogStd::GetReportPath()));
  // With no report file, the JSON still has the report key, as an empty string.
  EXPECT_EQ(CheckJson(book)["report"], "");
}

// --strict refuses to write what the TP file would not hold as written, and
// keeps the TP file there was; findings that lose nothing do not stop it.
TEST_F(ImportChecks, StrictBuildWritesNothingThatWouldBeLost) {
  // The loop reuses one output file. Each case first writes "old" into it, so a refused build can
  // be seen to leave the file as it was.
  const std::string output = (dir_.path() / "tp.bin").string();
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.title);
    if (c.status != zembra_cli::kFindings) continue;
    std::ofstream(output, std::ios::binary | std::ios::trunc) << "old";
    const std::string book = Workbook(c.tables);
    const std::string kind = c.kind;
    // These are the kinds whose TP file would differ from the sheet: a cut or merged name, dropped
    // TPs, or a number read only in part. The other kinds keep the sheet's values as written.
    const bool loses = kind == "name-truncated" || kind == "name-duplicate" || kind == "tp-limit" ||
                       kind == "capacity" || kind == "number-read-in-part";
    out_.str("");
    err_.str("");
    const int status = zembra_cli::RunBuild(book, output, out_, err_, /*strict=*/true);
    if (loses) {
      EXPECT_EQ(status, zembra_cli::kFindings);
      EXPECT_EQ(ReadFileBytes(output), "old");
      EXPECT_NE(err_.str().find(kind + ": line " + std::to_string(c.line)), std::string::npos)
          << err_.str();
      EXPECT_NE(err_.str().find("no TP file was written"), std::string::npos);
    } else {
      EXPECT_EQ(status, zembra_cli::kOk) << err_.str();
      // A strict build that goes through replaces "old" with a full TP file of 2048 bytes.
      EXPECT_EQ(ReadFileBytes(output).size(), 2048u);
    }
    // The same workbook builds without --strict, so any refusal above comes from --strict alone.
    EXPECT_EQ(zembra_cli::RunBuild(book, output, out_, err_), zembra_cli::kOk);  // not strict
  }
}

// A name with characters the narrow code page lacks reaches the TP file as
// '?': check says so, and build --strict keeps the old file. Linux in a
// Latin-1 locale and Windows in code page 1252 alike; a UTF-8 system loses
// nothing.
TEST_F(ImportChecks, ANameTheCodePageCannotHoldIsFound) {
  // A Latin-1 narrow charset is needed for the first name to lose characters. On Linux the test
  // sets an ISO-8859-1 locale and fails at once if that locale is missing.
  if (!os::kWindows) {
    ASSERT_NE(std::setlocale(LC_ALL, "en_US.ISO-8859-1"), nullptr)
        << "en_US.ISO-8859-1 is not installed: scripts/install-deps makes it";
  }
  if (platform::NarrowCharset() != "ISO-8859-1" && platform::NarrowCharset() != "CP1252") {
    // The locale goes back to "C" before skipping, so later tests do not run in Latin-1.
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "written for a Latin-1 code page, here " << platform::NarrowCharset();
  }
  const std::string book = Workbook({{"C band",
                                      {{"#\u4e2d\u661f6B", "110.5E", "5150", "5150"},
                                       {"", "3840", "27500", "H"},
                                       {"#T\u00fcrksat", "42E", "9750", "10600"},
                                       {"", "11794", "27500", "V"}}}});
  const nlohmann::json found = CheckJson(book);
  ASSERT_EQ(found["counts"]["name-code-page"], 1) << out_.str();
  for (const auto& f : found["findings"]) {
    if (f["kind"] != "name-code-page") continue;
    EXPECT_EQ(f["line"], 2);
    const std::string message = f["message"];
    EXPECT_NE(message.find("cannot hold the characters U+4E2D and U+661F of the name: the TP "
                           "file stores \"??6B\""),
              std::string::npos)
        << message;
  }
  const std::string output = (dir_.path() / "tp.bin").string();
  std::ofstream(output, std::ios::binary) << "old";
  EXPECT_EQ(zembra_cli::RunBuild(book, output, out_, err_, /*strict=*/true), zembra_cli::kFindings);
  EXPECT_EQ(ReadFileBytes(output), "old");
  // After the locale is restored, the same workbook is checked again. On non-Windows systems no
  // name-code-page finding is expected.
  std::setlocale(LC_ALL, "C");
  if (!os::kWindows) {
    EXPECT_EQ(CheckJson(book)["counts"]["name-code-page"], 0) << "a UTF-8 system holds them";
  }
}

// The example workbooks hold nothing to find.
TEST_F(ImportChecks, TheExamplesAreClean) {
  // ZEMBRA_EXAMPLES names the folder of example workbooks. One example in each of the three
  // formats must check with kOk.
  for (const char* name : {"channels.xlsx", "channels.xls", "channels.ods"}) {
    EXPECT_EQ(Check(std::string(ZEMBRA_EXAMPLES) + "/" + name), zembra_cli::kOk) << out_.str();
  }
}

// Records the checks did not see placed (a fault of the program, not of the
// workbook) are told as a finding; nothing ends the program.
TEST(ImportCheckerFaults, ACountThatDisagreesIsAFindingNotAnEnd) {
  // The checker is told that the import made one satellite it never placed. It must report the
  // mismatch as a finding instead of stopping.
  checks::ImportChecker checker("book.xlsx");
  SatelliteInfo satellite;
  std::vector<SatelliteInfo*> satellites = {&satellite};
  checker.ImportEnded(true, satellites, {});
  ASSERT_EQ(checker.Findings().size(), 1u);
  EXPECT_NE(checker.Findings()[0].message.find("the checks placed 0 satellites and 0 TPs, the "
                                               "import made 1 and 0"),
            std::string::npos)
      << checker.Findings()[0].message;
}

// PartialReading returns nothing when the whole text is read, and otherwise a reason. "H" and
// zeros after a point count as read whole. "11,77" is not a thousands group, so the reason is the
// text after the number.
TEST(NumberReading, SaysWhatStrtolDrops) {
  const struct {
    const char* text;
    const char* says;  // nullptr: read whole
  } cases[] = {
      {"3706", nullptr},
      {"3706.00000000", nullptr},
      {"-12", nullptr},
      {"H", nullptr},
      {"11.5", "fraction"},
      {"11.50000000", "fraction"},
      {"1e4", "exponent"},
      {"1.5E+04", "exponent"},
      {"11,778", "thousands"},
      {"1,234.5", "thousands"},
      {"3706 MHz", "text after"},
      {"11,77", "text after"},
      {"27500kS/s", "text after"},
  };
  for (const auto& c : cases) {
    const auto why = checks::PartialReading(c.text);
    if (c.says == nullptr) {
      EXPECT_FALSE(why) << c.text << ": " << *why;
    } else {
      ASSERT_TRUE(why) << c.text;
      EXPECT_NE(why->find(c.says), std::string::npos) << c.text << ": " << *why;
    }
  }
  // Trailing zeros are dropped, and the point goes too when nothing is left after it.
  EXPECT_EQ(checks::WithoutTrailingZeros("11.50000000"), "11.5");
  EXPECT_EQ(checks::WithoutTrailingZeros("3706.00000000"), "3706");
}

// The universal LNB: the low LO below 11700 MHz, the high one from there up.
TEST(Tuning, TheLocalOscillatorServesItsBand) {
  // 11699 is the last frequency served by the low LO, and 11700 the first one served by the high
  // LO.
  EXPECT_EQ(rules::TuningOf(9750, 10600, 11699).lo, 9750);
  EXPECT_EQ(rules::TuningOf(9750, 10600, 11700).lo, 10600);
  // The LOs are given high first, yet 9750 is still chosen for 10714. TuningOf orders the two LOs
  // itself.
  EXPECT_EQ(rules::TuningOf(10600, 9750, 10714).lo, 9750);
  // For one LO the intermediate frequency is the distance to it: |3706 - 5150| = 1444 and |11500 -
  // 5150| = 6350.
  EXPECT_EQ(rules::TuningOf(5150, 5150, 3706).intermediate, 1444);
  EXPECT_EQ(rules::TuningOf(5150, 5150, 11500).intermediate, 6350);
}

}  // namespace
