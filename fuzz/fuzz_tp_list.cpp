// Any bytes as a published TP list, of either format, under one of the
// names scan tables have: read, matched against a small workbook as check
// --against does, and chosen from as new does.
#include <set>
#include <string>
#include <vector>

#include "checks/reference_checks.h"
#include "platform/codepage.h"
#include "reference/list_search.h"
#include "reference/longitude.h"
#include "reference/tp_list.h"
#include "reference/workbook_start.h"
#include "rules/channel_rules.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Two satellites of a workbook: one at 19.2E with a universal LNB, one
// found by name ("Astra") with a C-band LNB.
struct Workbook {
  SatelliteInfo records[2];
  TpInfo tps[4];
  std::vector<checks::WorkbookSatellite> satellites;
  Workbook() {
    const int lo[2] = {9750, 5150};
    const int fre[4] = {11778, 12551, 3780, 4000};
    for (int k = 0; k < 2; ++k) {
      records[k].setLocalFre1(static_cast<std::uint16_t>(lo[k]));
      records[k].setLocalFre2(static_cast<std::uint16_t>(k == 0 ? 10600 : 5150));
      records[k].setTpIndex(static_cast<std::uint16_t>(2 * k));
      records[k].setTpCount(2);
      checks::WorkbookSatellite& s = satellites.emplace_back();
      s.record = &records[k];
      s.place = {"Sheet1", 2 + 3 * k};
      s.name = k == 0 ? "Astra" : "AsiaSat 7";
      s.longitude = k == 0 ? "19.2E" : "n/a";
    }
    for (int j = 0; j < 4; ++j) {
      tps[j].setFreAndPolar(static_cast<std::uint16_t>(fre[j]), static_cast<std::uint8_t>(j & 1));
      tps[j].setSymbolRate(27500);
      satellites[static_cast<std::size_t>(j / 2)].tps.emplace_back(
          &tps[j], checks::RecordPlace{"Sheet1", 3 + j});
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"satellites.xml", "Astra-19.2E", "Intelsat8_C-166.0E",
                                       "Eutelsat-W2.conf", "13E"};
  if (size == 0) return 0;
  const std::string path = kNames[data[0] % 5];
  reference::TpList list;
  try {
    list = reference::ReadTpListBytes(
        std::string(reinterpret_cast<const char*>(data) + 1, size - 1), path);
  } catch (const reference::ListError& e) {
    Require(std::string(e.what()).rfind("'" + path + "': ", 0) == 0);
    return 0;
  }
  Require(!list.satellites.empty());
  Require(list.skipped.size() <= reference::TpList::kKeptSkips);
  Require(list.skipped.size() <= list.skippedCount);
  for (const auto& satellite : list.satellites) {
    Require(!satellite.tps.empty() && satellite.file == list.file);
    Require(!satellite.position || (*satellite.position >= -1800 && *satellite.position <= 1800));
  }

  // The list, and the list again: what two lists give once counts once.
  checks::ReferenceLists lists;
  lists.lists.push_back(list);
  lists.lists.push_back(std::move(list));
  static const Workbook workbook;
  std::size_t findings = 0;
  const auto summaries = checks::CheckAgainstLists(lists, workbook.satellites,
                                                   [&findings](checks::Finding) { ++findings; });
  Require(summaries.size() == 2);
  for (const auto& s : summaries)
    Require(s.matched + s.otherPolarisation + s.notInList == s.tps && s.tps <= 2);

  // new, as the first satellite of the list chooses, with the LNB the data
  // asks for and with the best one: rows of at most 20 TPs, under names the
  // TP file keeps whole and apart.
  const reference::ListSatellite& first = lists.lists[0].satellites.front();
  if (first.position || first.namedPosition) {
    const int position = first.position ? *first.position : *first.namedPosition;
    std::set<std::string> names;
    for (const auto& lnb : {std::optional<reference::Lnb>(), reference::ReadLnb("c-band")}) {
      const auto chosen = reference::ChooseSatellite(lists.lists, position, lnb);
      Require(chosen.has_value());
      std::size_t tps = 0;
      const std::size_t before = names.size();
      const auto rows = chosen->Rows(names);
      Require(names.size() == before + rows.size());
      for (const auto& row : rows) {
        Require(row.tps.size() <= static_cast<std::size_t>(rules::kMaxTpsPerSatellite));
        Require(!row.name.empty());
        const CString stored = platform::NarrowFromWide(platform::Utf16FromUtf8(row.name));
        Require(stored.size() <= rules::kSatelliteNameBytes);
        tps += row.tps.size();
      }
      Require(tps == chosen->tps.size());
    }
  }
  reference::NearestText(lists.lists, 0);
  return 0;
}
