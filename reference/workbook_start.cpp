#include "reference/workbook_start.h"

#include <map>

#include "platform/codepage.h"
#include "reference/list_search.h"
#include "reference/longitude.h"
#include "rules/channel_rules.h"
#include "workbook/ascii.h"

namespace reference {
namespace {

// A control character of a list's name (a line end) is a space in the
// workbook's.
std::string NameThatFits(std::string_view utf8, std::size_t bytes) {
  std::u16string name = platform::Utf16FromUtf8(utf8);
  for (char16_t& c : name)
    if (c < 0x20 || c == 0x7F) c = u' ';
  const std::u16string fits = rules::NameThatFits(name, bytes);
  return std::string(ascii::Trim(platform::Utf8FromUtf16(fits)));
}

// The TPs there in the receiver's units, once per frequency and polarity
// (the first list's symbol rate), and what the LNB takes of them.
ChosenSatellite Take(const std::map<std::pair<int, char>, int>& tps, const Lnb& lnb) {
  ChosenSatellite chosen;
  chosen.lnb = lnb;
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

}  // namespace

std::string WorkbookName(const std::string& listName) {
  const NamedPosition split = SplitPosition(listName);
  return NameThatFits(split.rest.empty() ? std::string_view(listName) : split.rest,
                      rules::kSatelliteNameBytes);
}

std::vector<SatelliteRows> ChosenSatellite::Rows() const {
  std::vector<SatelliteRows> rows;
  const std::size_t per = rules::kMaxTpsPerSatellite;
  for (std::size_t first = 0; first < tps.size(); first += per) {
    SatelliteRows& row = rows.emplace_back();
    const std::size_t run = first / per + 1;
    if (run == 1) {
      row.name = name;
    } else {
      const std::string suffix = " " + std::to_string(run);
      row.name = NameThatFits(name, rules::kSatelliteNameBytes - suffix.size()) + suffix;
    }
    const auto end = tps.begin() + static_cast<long>(std::min(first + per, tps.size()));
    row.tps.assign(tps.begin() + static_cast<long>(first), end);
  }
  return rows;
}

std::optional<ChosenSatellite> ChooseSatellite(const std::vector<TpList>& lists, int position,
                                               const std::optional<Lnb>& lnb) {
  const auto there = SatellitesAt(lists, position);
  if (there.empty()) return std::nullopt;
  std::map<std::pair<int, char>, int> tps;
  for (const ListSatellite* s : there) {
    for (const ListTp& tp : s->tps) {
      const int mhz = static_cast<int>((tp.frequencyKhz + 500) / 1000);
      tps.emplace(std::pair(mhz, LinearOf(tp.polarisation)),
                  static_cast<int>((tp.symbolRate + 500) / 1000));
    }
  }
  ChosenSatellite chosen;
  if (lnb) {
    chosen = Take(tps, *lnb);
  } else {
    chosen = Take(tps, *ReadLnb("universal"));
    ChosenSatellite cBand = Take(tps, *ReadLnb("c-band"));
    if (cBand.tps.size() > chosen.tps.size()) chosen = std::move(cBand);
  }
  chosen.name = WorkbookName(there.front()->name);
  if (chosen.name.empty()) chosen.name = LongitudeText(position);
  return chosen;
}

}  // namespace reference
