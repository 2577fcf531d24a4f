#include "checks/reference_checks.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "reference/longitude.h"
#include "rules/channel_rules.h"
#include "workbook/ascii.h"

namespace checks {
namespace {

using reference::ListSatellite;
using reference::ListTp;

// A name as names are matched: without spaces, ASCII letter case aside.
std::string NameKey(std::string_view utf8) {
  std::string key;
  for (const char c : utf8)
    if (!ascii::IsSpace(c)) key += ascii::ToLower(c);
  return key;
}

std::string Utf8Of(const CString& narrow) {
  return platform::Utf8FromUtf16(platform::WideFromNarrow(narrow));
}

// A list TP, with the satellite and list it comes from.
struct Candidate {
  const ListTp* tp;
  const ListSatellite* satellite;
  bool used = false;
};

ListEntry EntryOf(const Candidate& c) {
  return {c.tp->frequencyKhz, static_cast<char>(c.tp->polarisation),
          c.tp->symbolRate,   c.satellite->name,
          c.satellite->file,  c.tp->line};
}

std::string Where(const Candidate& c) {
  return "line " + std::to_string(c.tp->line) + " of '" + c.satellite->file + "'";
}

std::string ListSatelliteText(const ListSatellite& s) {
  return (s.position ? reference::LongitudeText(*s.position) + " " : std::string()) + "'" + s.name +
         "'";
}

// The lists' satellites a workbook satellite is, or why there is none.
std::vector<const ListSatellite*> Match(const ReferenceLists& lists, const SatelliteTexts& texts,
                                        std::string* why) {
  std::vector<const ListSatellite*> found;
  const auto longitude = reference::ReadLongitude(platform::WideFromNarrow(texts.longitude));
  if (longitude) {
    for (const ListSatellite& s : lists.satellites)
      if (s.position == longitude) found.push_back(&s);
    if (found.empty()) {
      // The nearest positions the lists hold, as a hint.
      std::vector<const ListSatellite*> near;
      for (const ListSatellite& s : lists.satellites)
        if (s.position) near.push_back(&s);
      std::stable_sort(near.begin(), near.end(), [&](const auto* a, const auto* b) {
        return std::abs(*a->position - *longitude) < std::abs(*b->position - *longitude);
      });
      *why = "no satellite of the lists is at " + reference::LongitudeText(*longitude);
      for (std::size_t k = 0; k < near.size() && k < 2; ++k)
        *why += (k == 0 ? "; the nearest: " : ", ") + ListSatelliteText(*near[k]);
    }
    return found;
  }
  const std::string key = NameKey(Utf8Of(texts.name));
  for (const ListSatellite& s : lists.satellites)
    if (!key.empty() && NameKey(s.name) == key) found.push_back(&s);
  if (found.empty()) {
    *why = "the longitude \"" + Utf8Of(texts.longitude) +
           "\" is not one this check reads (write it as 19.2E or 30W), and no satellite of the "
           "lists is named \"" +
           Utf8Of(texts.name) + "\"";
  }
  return found;
}

}  // namespace

std::string Thousandths(std::uint32_t value) {
  std::string text = std::to_string(value / 1000);
  if (const std::uint32_t rest = value % 1000; rest != 0) {
    std::string decimals = std::to_string(rest + 1000).substr(1);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

CString ListTpText(std::uint32_t frequencyKhz, char polarisation, std::uint32_t symbolRate) {
  return Thousandths(frequencyKhz) + " " + polarisation + " " + Thousandths(symbolRate);
}

void CheckAgainstLists(const ReferenceLists& lists, const std::vector<SatelliteInfo*>& satellites,
                       const std::vector<TpInfo*>& tps,
                       const std::vector<RecordPlace>& satellitePlaces,
                       const std::vector<RecordPlace>& tpPlaces,
                       const std::vector<SatelliteTexts>& texts,
                       const std::function<void(Finding)>& add,
                       std::vector<SatelliteSummary>& summaries) {
  const std::size_t count = std::min({satellites.size(), satellitePlaces.size(), texts.size()});
  for (std::size_t k = 0; k < count; ++k) {
    const SatelliteInfo& satellite = *satellites[k];
    SatelliteSummary summary;
    summary.place = satellitePlaces[k];
    summary.name = texts[k].name;
    summary.longitude = texts[k].longitude;
    std::string why;
    const auto found = Match(lists, texts[k], &why);
    if (found.empty()) {
      add({FindingKind::SatelliteNotInList, summary.place.sheet, summary.place.line,
           rules::kColumns[rules::kFre], texts[k].longitude,
           platform::NarrowFromWide(platform::Utf16FromUtf8(
               why + ": its TPs are not checked; write its longitude as the list does"))});
      summaries.push_back(std::move(summary));
      continue;
    }
    summary.found = true;
    std::vector<Candidate> candidates;
    for (const ListSatellite* s : found) {
      summary.foundAs += (summary.foundAs.empty() ? "" : ", ") + ListSatelliteText(*s);
      for (const ListTp& tp : s->tps) candidates.push_back({&tp, s});
    }
    const auto distance = [](const Candidate& c, std::uint32_t khz) {
      return c.tp->frequencyKhz > khz ? c.tp->frequencyKhz - khz : khz - c.tp->frequencyKhz;
    };
    const std::size_t first = satellite.tpIndex();
    const std::size_t last = std::min<std::size_t>(first + satellite.tpCount(), tps.size());
    for (std::size_t j = first; j < last && j < tpPlaces.size(); ++j) {
      const TpInfo& tp = *tps[j];
      const RecordPlace& place = tpPlaces[j];
      const std::uint32_t khz = tp.fre() * 1000u;
      const char polarity = tp.polar() ? 'V' : 'H';
      const std::string written = std::to_string(tp.fre()) + " " + polarity;
      ++summary.tps;
      Candidate* same = nullptr;   // nearest with this polarity
      Candidate* other = nullptr;  // nearest with the other
      for (Candidate& c : candidates) {
        Candidate*& best = reference::LinearOf(c.tp->polarisation) == polarity ? same : other;
        if (best == nullptr || distance(c, khz) < distance(*best, khz)) best = &c;
      }
      if (same != nullptr && distance(*same, khz) <= lists.toleranceKhz) {
        same->used = true;
        ++summary.matched;
        const std::uint32_t rate = tp.symbolRate() * 1000u;
        const std::uint32_t listRate = same->tp->symbolRate;
        if (static_cast<std::uint64_t>(rate > listRate ? rate - listRate : listRate - rate) * 100 >
            listRate) {
          add({FindingKind::SymbolRateDiffers,
               place.sheet,
               place.line,
               rules::kColumns[rules::kSymbolRate],
               std::to_string(tp.symbolRate()),
               written + " has the symbol rate " + std::to_string(tp.symbolRate()) + ", the list " +
                   Thousandths(listRate) + " (" +
                   ListTpText(same->tp->frequencyKhz, static_cast<char>(same->tp->polarisation),
                              listRate) +
                   ", " + Where(*same) + "); check the symbol rate",
               {EntryOf(*same)}});
        }
      } else if (other != nullptr && distance(*other, khz) <= lists.toleranceKhz) {
        other->used = true;
        ++summary.otherPolarisation;
        const char listPolarity = static_cast<char>(other->tp->polarisation);
        const char taken = reference::LinearOf(other->tp->polarisation);
        add({FindingKind::PolarisationDiffers,
             place.sheet,
             place.line,
             rules::kColumns[rules::kPolar],
             std::string(1, polarity),
             written + ": the list has " + Thousandths(other->tp->frequencyKhz) + " only as " +
                 listPolarity +
                 (listPolarity != taken ? std::string(" (taken as ") + taken + ")" : "") + " (" +
                 ListTpText(other->tp->frequencyKhz, listPolarity, other->tp->symbolRate) + ", " +
                 Where(*other) + "); check the polarity",
             {EntryOf(*other)}});
      } else {
        ++summary.notInList;
        // The nearest of either polarity: the likely typo.
        std::vector<const Candidate*> nearest;
        for (const Candidate& c : candidates) nearest.push_back(&c);
        const std::size_t shown = std::min<std::size_t>(nearest.size(), 3);
        std::partial_sort(nearest.begin(), nearest.begin() + static_cast<long>(shown),
                          nearest.end(), [&](const Candidate* a, const Candidate* b) {
                            return distance(*a, khz) < distance(*b, khz);
                          });
        std::string names;
        std::vector<ListEntry> entries;
        for (std::size_t n = 0; n < shown; ++n) {
          names += (n ? ", " : "") + ListTpText(nearest[n]->tp->frequencyKhz,
                                                static_cast<char>(nearest[n]->tp->polarisation),
                                                nearest[n]->tp->symbolRate);
          entries.push_back(EntryOf(*nearest[n]));
        }
        add({FindingKind::TpNotInList, place.sheet, place.line, rules::kColumns[rules::kFre],
             std::to_string(tp.fre()),
             written + " is not in the list within " + Thousandths(lists.toleranceKhz) + " MHz" +
                 (names.empty() ? "" : "; the nearest there: " + names) +
                 "; check the frequency and the polarity",
             std::move(entries)});
      }
    }
    // The list's TPs this satellite's LNB can take that the workbook has not.
    for (const Candidate& c : candidates) {
      const int mhz = static_cast<int>((c.tp->frequencyKhz + 500) / 1000);
      const int intermediate =
          TuningOf(satellite.localFre1(), satellite.localFre2(), mhz).intermediate;
      if (!c.used && intermediate >= kLowestIf && intermediate <= kHighestIf) ++summary.leftOut;
    }
    summaries.push_back(std::move(summary));
  }
}

}  // namespace checks
