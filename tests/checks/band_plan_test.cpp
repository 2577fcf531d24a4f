// The band plan: the receiver's ranges the tuning rule gives, and the rows
// the import read, each TP with what became of it.
#include <gtest/gtest.h>

#include <limits>

#include "ExcelReader/source/TpImport.h"
#include "checks/band_plan.h"
#include "report/LogStd.h"
#include "rules/channel_rules.h"
#include "support/channel_workbook.h"
#include "support/temp_dir.h"

namespace {

using namespace test_support;
using Kept = checks::PlannedTp::Kept;

bool InRanges(const std::vector<rules::FrequencyRange>& ranges, int mhz) {
  for (const rules::FrequencyRange& r : ranges) {
    // Bounds are included at both ends, as FrequencyRange promises.
    if (mhz >= r.low && mhz <= r.high) return true;
  }
  return false;
}

TEST(BandPlan, TheReceiversRangesAreWhereTheTunerTakesTheIf) {
  // The cases cover swapped and equal oscillators, the LocalFre limits 5000 and 11300, and pairs
  // whose bands overlap or leave gaps around the 11700 switch.
  const std::pair<int, int> lnbs[] = {{9750, 10600}, {10600, 9750},  {5150, 5150},  {10750, 10750},
                                      {5000, 11300}, {11300, 11300}, {9750, 11250}, {5150, 5750}};
  for (const auto& [lo1, lo2] : lnbs) {
    SCOPED_TRACE(std::to_string(lo1) + "/" + std::to_string(lo2));
    const auto ranges = rules::TunableRanges(lo1, lo2);
    for (std::size_t k = 1; k < ranges.size(); ++k)
      EXPECT_GT(ranges[k].low, ranges[k - 1].high + 1);  // in order, apart
    // Every MHz from 0 to 16000 is checked against TuningOf's rule for a single frequency, so the
    // ranges cannot drift from it.
    for (int mhz = 0; mhz <= 16000; ++mhz) {
      ASSERT_EQ(InRanges(ranges, mhz),
                rules::TunerTakes(rules::TuningOf(lo1, lo2, mhz).intermediate))
          << mhz;
    }
  }
  // The ends of int's range give ranges, not an overflow.
  const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
  const auto top = rules::TunableRanges(most, most);
  ASSERT_EQ(top.size(), 1u);
  // With the oscillator at INT_MAX only the lower band exists; the upper one would start past
  // int's range and is clipped away.
  EXPECT_EQ(top[0].low, most - 2150);
  EXPECT_EQ(top[0].high, most - 950);
  const auto bottom = rules::TunableRanges(least, least);
  ASSERT_EQ(bottom.size(), 1u);
  // At INT_MIN only the upper band remains, starting at INT_MIN + 950.
  EXPECT_EQ(bottom[0].low, least + 950);
}

class BandPlanRows : public ::testing::Test {
 protected:
  // Imports in these tests write their reports inside the temporary folder; TearDown resets the
  // state to an empty module directory.
  void SetUp() override { report_testing::ResetReportState(dir_.dir()); }
  void TearDown() override { report_testing::ResetReportState(""); }

  checks::BandPlanCollector Plan(const std::vector<ChannelTable>& tables) {
    const std::string book = (dir_.path() / "plan.xlsx").string();
    WriteChannelWorkbook(book, tables);
    checks::BandPlanCollector plan;
    // The image is built and thrown away; only what the collector recorded is examined.
    CBuffer image;
    ImportWorkbook(book, image, &plan);
    return plan;
  }
  TempDir dir_;
};

TEST_F(BandPlanRows, EachSatelliteHoldsItsTpsWithWhatBecameOfThem) {
  std::vector<ChannelRow> ku = {{"", "3700", "30000", "V"},  // before any satellite
                                {"#Astra", "19.2E", "9750", "10600"}};
  // Twenty-two TPs on one satellite: the first twenty are written and the 21st and 22nd pass the
  // limit.
  for (int k = 0; k < 22; ++k) ku.push_back({"", std::to_string(10714 + 20 * k), "22000", "H"});
  ku.push_back({"", "", "", ""});  // skipped: nothing to draw
  // A TP atop a sheet: the receiver counts it to the satellite before.
  const auto plan = Plan({{"Ku band", ku},
                          {"C",
                           {{"", "11900", "27500", "H"},
                            {"#Asia", "105.5E", "5150", "5150"},
                            {"", "3760", "26000", "v"}}}});
  const auto& sats = plan.Satellites();
  ASSERT_EQ(sats.size(), 3u);
  EXPECT_EQ(sats[0].line, 0);  // the TPs before the first satellite
  ASSERT_EQ(sats[0].tps.size(), 1u);
  EXPECT_EQ(sats[0].tps[0].line, 2);
  EXPECT_TRUE(sats[0].tps[0].beforeSatellite);
  EXPECT_FALSE(sats[1].tps[0].beforeSatellite);

  EXPECT_EQ(sats[1].name, "Astra");
  EXPECT_EQ(sats[1].longitude, "19.2E");
  EXPECT_EQ(sats[1].sheet, "Ku band");
  EXPECT_EQ(sats[1].line, 3);
  EXPECT_EQ(sats[1].localFre1, 9750);
  EXPECT_EQ(sats[1].localFre2, 10600);
  // There are 22 TPs from this sheet plus the "11900" row atop sheet C, which is counted to Astra;
  // the empty row adds none.
  ASSERT_EQ(sats[1].tps.size(), 23u);
  // Index 19 is the 20th TP, the last one the limit admits; index 20 is the first past it.
  EXPECT_EQ(sats[1].tps[19].kept, Kept::Written);
  EXPECT_EQ(sats[1].tps[20].kept, Kept::PastLimit);
  EXPECT_EQ(sats[1].tps[21].line, 25);
  EXPECT_EQ(sats[1].tps[21].frequency, 10714 + 20 * 21);
  EXPECT_EQ(sats[1].tps[22].sheet, "C");
  EXPECT_TRUE(sats[1].tps[22].beforeSatellite);

  EXPECT_EQ(sats[2].sheet, "C");
  ASSERT_EQ(sats[2].tps.size(), 1u);
  // The lowercase "v" is read as vertical and recorded as 'V'.
  EXPECT_EQ(sats[2].tps[0].polarity, 'V');
  EXPECT_EQ(sats[2].tps[0].symbolRate, 26000);
}

TEST_F(BandPlanRows, RowsTheFullFileRefusedAreDrawnAsNotWrittenAndThePlansHaveABound) {
  // 2016 record bytes hold about 20 satellites of 20 TPs; a refused
  // satellite ends its sheet.
  std::vector<ChannelTable> tables;
  // Each sheet holds one satellite and twenty TPs. At 18 + 20 × 4 = 98 record bytes each, about
  // twenty sheets fit below 2000, so most of the 210 are refused.
  for (int s = 0; s < 210; ++s) {
    std::vector<ChannelRow> rows = {{"#S" + std::to_string(s), "1E", "9750", "10600"}};
    for (int k = 0; k < 20; ++k) rows.push_back({"", std::to_string(10714 + k), "22000", "H"});
    tables.push_back({"T" + std::to_string(s), rows});
  }
  const auto plan = Plan(tables);
  ASSERT_EQ(plan.Satellites().size(), checks::BandPlanCollector::kMaxSatellites);
  EXPECT_EQ(plan.SatellitesNotKept(), 10u);
  const checks::PlannedSatellite& last = plan.Satellites().back();
  // The last satellite planned is the one the image refused, so none of its TPs were read.
  EXPECT_FALSE(last.written);  // refused; the rest of its sheet is not read
  EXPECT_TRUE(last.tps.empty());
  bool tpRefused = false;
  // At least one TP row must have been refused for room somewhere in the plan.
  for (const auto& s : plan.Satellites()) {
    for (const auto& tp : s.tps) tpRefused = tpRefused || tp.kept == Kept::NoRoom;
  }
  EXPECT_TRUE(tpRefused);
  EXPECT_TRUE(plan.Satellites().front().written);
}

TEST_F(BandPlanRows, TpRowsPastTheBoundAreCounted) {
  std::vector<ChannelRow> rows = {{"#Astra", "19.2E", "9750", "10600"}};
  const std::size_t bound = checks::BandPlanCollector::kMaxTps;
  // The rows are identical, and each one is planned or counted on its own; duplicates are not
  // merged.
  for (std::size_t k = 0; k < bound + 30; ++k) rows.push_back({"", "11778", "27500", "V"});
  const auto plan = Plan({{"S", rows}});
  ASSERT_EQ(plan.Satellites().size(), 1u);
  EXPECT_EQ(plan.Satellites()[0].tps.size(), bound);
  // The thirty rows past the collector's bound are counted, not stored.
  EXPECT_EQ(plan.Satellites()[0].tpsNotKept, 30u);
}

}  // namespace
