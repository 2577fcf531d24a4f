#include "reference/workbook_start.h"

#include <map>

#include "platform/codepage.h"
#include "reference/list_search.h"
#include "reference/longitude.h"
#include "rules/channel_rules.h"
#include "workbook/ascii.h"

namespace reference {

std::string WorkbookName(const std::string& listName) {
  const NamedPosition split = SplitPosition(listName);
  const std::string_view rest = split.rest.empty() ? std::string_view(listName) : split.rest;
  const std::u16string fits = rules::NameThatFits(platform::Utf16FromUtf8(rest));
  return std::string(ascii::Trim(platform::Utf8FromUtf16(fits)));
}

std::optional<ChosenSatellite> ChooseSatellite(const std::vector<TpList>& lists, int position,
                                               const Lnb& lnb) {
  const auto there = SatellitesAt(lists, position);
  if (there.empty()) return std::nullopt;
  ChosenSatellite chosen;
  chosen.name = WorkbookName(there.front()->name);
  // In the receiver's units, once per frequency and polarity (the first
  // list's symbol rate).
  std::map<std::pair<int, char>, int> tps;
  for (const ListSatellite* s : there) {
    for (const ListTp& tp : s->tps) {
      const int mhz = static_cast<int>((tp.frequencyKhz + 500) / 1000);
      tps.emplace(std::pair(mhz, LinearOf(tp.polarisation)),
                  static_cast<int>((tp.symbolRate + 500) / 1000));
    }
  }
  for (const auto& [key, rate] : tps) {
    if (!lnb.Takes(key.first)) {
      ++chosen.offBand;
    } else if (!rules::kTpFrequency.Holds(key.first) || !rules::kTpSymbolRate.Holds(rate)) {
      ++chosen.outOfRange;
    } else {
      chosen.tps.push_back({key.first, key.second, rate});
    }
  }
  return chosen;
}

}  // namespace reference
