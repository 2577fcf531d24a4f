// The import and check read the same rules: for every bound and edge of
// every column (the value at the bound, one past it, an error cell, a
// boolean, an empty cell), what the report says of a row and what check
// says of it agree.
#include <gtest/gtest.h>

#include <algorithm>

#include "ExcelReader/source/TpImport.h"
#include "checks/import_checker.h"
#include "report/LogStd.h"
#include "rules/channel_rules.h"
#include "support/channel_workbook.h"
#include "support/temp_dir.h"

namespace {

using namespace test_support;
using rules::Column;
using rules::Rule;

struct Edge {
  const char* value;
  bool breaks;  // the rule of the case is broken
};

struct RuleCase {
  const char* name;
  bool satellite;  // the row is a satellite (else a TP)
  Column column;
  Rule rule;
  std::vector<Edge> edges;
};

// A row with `value` in `column`, every other value good.
ChannelRow RowWith(const RuleCase& c, const char* value) {
  ChannelRow row = c.satellite ? ChannelRow{"#B", "13E", "9750", "10600"}
                               : ChannelRow{"", "11778", "27500", "V"};
  row[c.column] = value;
  return row;
}

const std::vector<RuleCase>& Cases() {
  static const std::vector<RuleCase> cases = {
      {"satellite local frequency 1",
       true,
       rules::kSymbolRate,
       Rule::SatelliteLocalFre1,
       {{"5000", false},
        {"4999", true},
        {"11300", false},
        {"11301", true},
        {"=#N/A", true},
        {"=TRUE", true},
        {"-5000", true}}},
      {"satellite local frequency 2",
       true,
       rules::kPolar,
       Rule::SatelliteLocalFre2,
       {{"5000", false},
        {"4999", true},
        {"11300", false},
        {"11301", true},
        {"=#N/A", true},
        {"=FALSE", true}}},
      {"TP frequency",
       false,
       rules::kFre,
       Rule::TpFrequency,
       {{"1200", false},
        {"1199", true},
        {"14500", false},
        {"14501", true},
        {"=#DIV/0!", true},
        {"=TRUE", true},
        {"1200.9", false}}},
      {"TP symbol rate",
       false,
       rules::kSymbolRate,
       Rule::TpSymbolRate,
       {{"1", false},
        {"0", true},
        {"45000", false},
        {"45001", true},
        {"=#N/A", true},
        {"=TRUE", true}}},
      {"TP polarity",
       false,
       rules::kPolar,
       Rule::TpPolarity,
       {{"h", false}, {"V", false}, {"X", true}, {"HV", true}, {"=#N/A", true}, {"=TRUE", true}}},
      {"empty frequency", false, rules::kFre, Rule::EmptyValue, {{"", true}}},
      {"empty symbol rate", false, rules::kSymbolRate, Rule::EmptyValue, {{"", true}}},
      {"empty polarity", true, rules::kPolar, Rule::EmptyValue, {{"", true}}},
      // An error cell in the name is no "#": the row is a TP.
      {"error in the name", false, rules::kName, Rule::TpFrequency, {{"=#N/A", false}}},
  };
  return cases;
}

class RuleAgreement : public ::testing::Test {
 protected:
  void SetUp() override { report_testing::ResetReportState(dir_.dir()); }
  void TearDown() override { report_testing::ResetReportState(""); }
  TempDir dir_;
};

TEST_F(RuleAgreement, ImportAndCheckSayTheSameOfEveryBoundAndEdge) {
  for (const RuleCase& c : Cases()) {
    for (const Edge& edge : c.edges) {
      SCOPED_TRACE(std::string(c.name) + " = \"" + edge.value + "\"");
      const std::string book = (dir_.path() / "edge.xlsx").string();
      // Line 2 a good satellite, line 3 the case.
      WriteChannelWorkbook(book, {{"S",
                                   {{"#A", "19.2E", "9750", "10600"},
                                    RowWith(c, edge.value),
                                    {"", "10714", "22000", "H"}}}});
      checks::ImportChecker checker(book);
      CBuffer image;
      const ImportOutcome outcome = ImportWorkbook(book, image, &checker);
      // What the report says of line 3.
      const std::string expected =
          edge.breaks ? [&] {
            std::string m = rules::MessageOf(c.rule, c.column);
            return m.replace(m.find("%d"), 2, "3");
          }()
                      : std::string();
      std::vector<std::string> said;
      for (const ReportedEntry& entry : outcome.entries) said.push_back(entry.message);
      if (edge.breaks) {
        EXPECT_EQ(said, std::vector<std::string>{expected});
        EXPECT_EQ(outcome.good, c.rule == Rule::EmptyValue);
        const int level = rules::IsWarning(c.rule) ? CLogStd::LevelWarning : CLogStd::LevelError;
        ASSERT_FALSE(outcome.entries.empty());
        EXPECT_EQ(outcome.entries[0].level, level);
      } else {
        EXPECT_TRUE(said.empty()) << said.front();
        EXPECT_TRUE(outcome.good);
      }
      // What check says of line 3: the same row, column and value.
      std::vector<checks::Finding> told;
      for (const checks::Finding& f : checker.Findings()) {
        if (f.kind == checks::FindingKind::Report && f.line == 3) told.push_back(f);
      }
      ASSERT_EQ(told.size(), edge.breaks ? 1u : 0u);
      if (!edge.breaks) continue;
      EXPECT_EQ(told[0].sheet, "S");
      EXPECT_EQ(told[0].column, rules::kColumns[c.column]);
      if (const rules::ValueRange* range = rules::RangeOf(c.rule)) {
        const std::string bounds = std::to_string(range->low) + ".." + std::to_string(range->high);
        EXPECT_NE(told[0].message.find(bounds), std::string::npos) << told[0].message;
        EXPECT_NE(told[0].message.find(range->what), std::string::npos) << told[0].message;
      }
    }
  }
}

}  // namespace
