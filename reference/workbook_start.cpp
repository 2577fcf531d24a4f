#include "reference/workbook_start.h"

#include <algorithm>

#include "platform/codepage.h"
#include "reference/list_search.h"
#include "reference/longitude.h"
#include "reference/merged_tps.h"
#include "rules/channel_rules.h"
#include "workbook/ascii.h"

namespace reference {
namespace {

// The start of a name that the TP file keeps within bytes; a control
// character or a line end (NEL, U+2028, U+2029) is a space.
std::string NameThatFits(std::string_view utf8, std::size_t bytes) {
  std::u16string name = platform::Utf16FromUtf8(utf8);
  for (char16_t& c : name)
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) c = u' ';
  const std::u16string fits = rules::NameThatFits(name, bytes);
  return std::string(ascii::Trim(platform::Utf8FromUtf16(fits)));
}

// The bytes the TP file keeps of a name: what tells two satellites apart.
std::string StoredName(const std::string& utf8) {
  return platform::NarrowFromWide(platform::Utf16FromUtf8(utf8))
      .substr(0, rules::kSatelliteNameBytes);
}

// "Ku-band ", "C-band ": the band word some lists put first.
std::string_view WithoutBandWord(std::string_view name) {
  const std::size_t space = name.find(' ');
  if (space == std::string_view::npos || space + 1 == name.size()) return name;
  const std::string_view word = name.substr(0, space);
  const bool band = word.size() > 5 && ascii::EqualsNoCase(word.substr(word.size() - 5), "-band");
  return band ? name.substr(space + 1) : name;
}

// What the LNB takes of the merged TPs, in the receiver's units.
ChosenSatellite Take(const std::vector<MergedTp>& tps, const Lnb& lnb) {
  ChosenSatellite chosen;
  chosen.lnb = lnb;
  for (const MergedTp& merged : tps) {
    const int mhz = MhzOf(merged.tp->frequencyKhz);
    const int rate = KsOf(merged.tp->symbolRate);
    if (!lnb.Takes(mhz)) {
      ++chosen.offBand;
    } else if (!rules::kTpFrequency.Holds(mhz) || !rules::kTpSymbolRate.Holds(rate)) {
      ++chosen.outOfRange;
    } else {
      chosen.tps.push_back({mhz, LinearOf(merged.tp->polarisation), rate});
      chosen.otherRates += merged.otherRates;
    }
  }
  return chosen;
}

}  // namespace

std::string WorkbookName(const std::string& listName, std::optional<int> listPosition) {
  const NamedPosition split = SplitPosition(listName, listPosition);
  const std::string_view rest = split.rest.empty() ? std::string_view(listName) : split.rest;
  return NameThatFits(WithoutBandWord(rest), rules::kSatelliteNameBytes);
}

std::vector<SatelliteRows> ChosenSatellite::Rows(std::set<std::string>& taken) const {
  std::vector<SatelliteRows> rows;
  const std::size_t per = rules::kMaxTpsPerSatellite;
  int number = 1;  // of the next name to try: "Astra", "Astra 2", ...
  for (std::size_t first = 0; first < tps.size(); first += per) {
    SatelliteRows& row = rows.emplace_back();
    for (;; ++number) {
      const std::string suffix = number == 1 ? "" : " " + std::to_string(number);
      row.name = NameThatFits(name, rules::kSatelliteNameBytes - suffix.size()) + suffix;
      if (taken.insert(StoredName(row.name)).second) break;
    }
    ++number;
    const auto end = tps.begin() + static_cast<std::ptrdiff_t>(std::min(first + per, tps.size()));
    row.tps.assign(tps.begin() + static_cast<std::ptrdiff_t>(first), end);
  }
  return rows;
}

std::optional<ChosenSatellite> ChooseSatellite(const std::vector<TpList>& lists, int position,
                                               const std::optional<Lnb>& lnb) {
  const auto there = SatellitesAt(lists, position);
  if (there.empty()) return std::nullopt;
  std::vector<MergedTp> merged = MergeTps(there);
  // By frequency, then polarity, as the receiver lists them.
  std::stable_sort(merged.begin(), merged.end(), [](const MergedTp& a, const MergedTp& b) {
    return MhzOf(a.tp->frequencyKhz) < MhzOf(b.tp->frequencyKhz);
  });
  ChosenSatellite chosen;
  if (lnb) {
    chosen = Take(merged, *lnb);
  } else {
    chosen = Take(merged, LnbOf(rules::kUniversalLnb.lo1, rules::kUniversalLnb.lo2));
    ChosenSatellite cBand = Take(merged, LnbOf(rules::kCBandLnb.lo1, rules::kCBandLnb.lo2));
    if (cBand.tps.size() > chosen.tps.size()) chosen = std::move(cBand);
  }
  chosen.name = WorkbookName(there.front()->name, there.front()->position);
  if (chosen.name.empty()) chosen.name = LongitudeText(position);
  return chosen;
}

}  // namespace reference
