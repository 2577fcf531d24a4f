/*
 * Checks a workbook's satellites and TPs against reference TP lists. Each satellite is matched to
 * list satellites by its longitude, or by name only when the longitude cannot be read. Satellites
 * whose match begins with the same list satellite share one Place, whose Candidates hold the
 * merged list TPs split by polarity. Each workbook TP is classed as matched (its symbol rate then
 * checked), present only in the other polarity, or not in the list; the summary is updated and
 * findings go to add. A match marks its candidate used. Once all satellites are done, unused
 * candidates within each satellite's LNB band are counted as left out.
 */
#include "checks/reference_checks.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "reference/list_search.h"
#include "reference/list_values.h"
#include "reference/lnb.h"
#include "reference/longitude.h"
#include "reference/merged_tps.h"
#include "rules/channel_rules.h"
#include "workbook/ascii.h"

namespace checks {
namespace {

using reference::ListSatellite;
using reference::ListTp;

// Narrow text to UTF-8 by way of UTF-16.
std::string Utf8Of(const CString& narrow) {
  return platform::Utf8FromUtf16(platform::WideFromNarrow(narrow));
}

// A list TP, with the satellite and list it comes from.
struct Candidate {
  const ListTp* tp;
  const ListSatellite* satellite;
  // Set when a workbook TP is matched to this TP in either polarity; only unused ones count as
  // left out.
  bool used = false;
};

ListEntry EntryOf(const Candidate& c) {
  return {c.tp->frequencyKhz, static_cast<char>(c.tp->polarisation),
          c.tp->symbolRate,   reference::Shown(c.satellite->name),
          *c.satellite->file, c.tp->line};
}

std::string Where(const Candidate& c) {
  return "line " + std::to_string(c.tp->line) + " of '" + *c.satellite->file + "'";
}

std::uint32_t Distance(const Candidate& c, std::uint32_t khz) {
  // Absolute difference, taken without unsigned underflow.
  return c.tp->frequencyKhz > khz ? c.tp->frequencyKhz - khz : khz - c.tp->frequencyKhz;
}

// The TPs of the lists' satellites at a workbook satellite's place, merged
// as new merges them, by polarity (H and V as the receiver switches) and
// frequency, for the nearest ones. Every workbook satellite at the place
// marks the ones it has.
class Candidates {
 public:
  explicit Candidates(const std::vector<const ListSatellite*>& found) {
    // Each merged TP goes into the vector for the linear polarity LinearOf gives. Of sends
    // anything but 'V' to index 0, the H side. Nearest and NearestOfEither rely on lower_bound, so
    // each vector must be in ascending frequency.
    for (const reference::MergedTp& tp : reference::MergeTps(found))
      Of(reference::LinearOf(tp.tp->polarisation)).push_back({tp.tp, tp.satellite});
  }

  // The nearest of a polarity, the lower on a tie; null when it has none.
  Candidate* Nearest(char polarity, std::uint32_t khz) {
    std::vector<Candidate>& candidates = Of(polarity);
    const auto above = Above(candidates, khz);
    // khz above every candidate gives the last; below every candidate gives the first. With 11747,
    // 11778 and 11817 MHz and khz at 11790000, below is 11778 (12000 away) and above is 11817
    // (27000 away), so 11778 is returned.
    if (above == candidates.end()) return candidates.empty() ? nullptr : &candidates.back();
    if (above == candidates.begin()) return &*above;
    const auto below = std::prev(above);
    return Distance(*below, khz) <= Distance(*above, khz) ? &*below : &*above;
  }

  // The count nearest of either polarity.
  std::vector<const Candidate*> NearestOfEither(std::uint32_t khz, std::size_t count) const {
    std::vector<const Candidate*> near;
    for (const auto& candidates : byPolarity_) {
      const auto above = Above(candidates, khz);
      const auto reach = static_cast<std::ptrdiff_t>(count);
      // Takes up to count candidates on each side of the lower_bound in each polarity, so at most
      // 4*count before sorting.
      const auto from = above - std::min(above - candidates.begin(), reach);
      const auto to = above + std::min(candidates.end() - above, reach);
      for (auto c = from; c != to; ++c) near.push_back(&*c);
    }
    // Sorted by distance, then by lower frequency. The sort is stable, so at equal frequency H
    // comes before V. With count 3, up to 12 are gathered and 3 kept.
    std::stable_sort(near.begin(), near.end(), [khz](const Candidate* a, const Candidate* b) {
      return Distance(*a, khz) != Distance(*b, khz) ? Distance(*a, khz) < Distance(*b, khz)
                                                    : a->tp->frequencyKhz < b->tp->frequencyKhz;
    });
    near.resize(std::min(count, near.size()));
    return near;
  }

  // begin and end let a range-for walk the two polarity vectors, H side first.
  const std::vector<Candidate>* begin() const { return byPolarity_; }
  const std::vector<Candidate>* end() const { return byPolarity_ + 2; }

 private:
  std::vector<Candidate>& Of(char polarity) { return byPolarity_[polarity == 'V' ? 1 : 0]; }
  // The first candidate at khz or above (of a vector, const or not).
  template <typename Vector>
  static auto Above(Vector& candidates, std::uint32_t khz) -> decltype(candidates.begin()) {
    return std::lower_bound(
        candidates.begin(), candidates.end(), khz,
        [](const Candidate& c, std::uint32_t value) { return c.tp->frequencyKhz < value; });
  }

  std::vector<Candidate> byPolarity_[2];
};

// The lists' satellites a workbook satellite is, or why there is none; the
// index of names is made on the first look-up by name.
std::vector<const ListSatellite*> Match(const ReferenceLists& lists, const WorkbookSatellite& w,
                                        std::optional<reference::NameIndex>& names,
                                        std::string* why) {
  // A readable longitude decides alone. If no list satellite is there, the name is not tried.
  const auto longitude = reference::ReadLongitude(platform::WideFromNarrow(w.longitude));
  if (longitude) {
    const auto found = reference::SatellitesAt(lists.lists, *longitude);
    if (found.empty()) {
      *why = "no satellite of the lists is at " + reference::LongitudeText(*longitude) +
             reference::NearestText(lists.lists, *longitude);
    }
    return found;
  }
  // The name index is built on the first name look-up and kept in the caller's optional for later
  // satellites.
  if (!names) names.emplace(lists.lists);
  // A name of the bytes the TP file keeps may be a longer one cut.
  const bool cut = w.name.size() + 1 >= rules::kSatelliteNameBytes;
  const auto found = names->Find(Utf8Of(w.name), cut);
  if (found.empty()) {
    *why = "the longitude \"" + Utf8Of(w.longitude) +
           "\" is not one this check reads (write it as 19.2E or 30W), and no satellite of the "
           "lists is named \"" +
           Utf8Of(w.name) + "\"";
  }
  return found;
}

// "19.2E 'Astra 1KR', 19.2E 'Astra 1P'": the first three, each once.
std::string FoundAs(const std::vector<const ListSatellite*>& found) {
  std::vector<std::string> named;
  std::size_t more = 0;
  for (const ListSatellite* s : found) {
    std::string text = reference::SatelliteText(*s);
    // Repeats of a text are skipped and are not counted as more. Five distinct texts give "A, B, C
    // and 2 more".
    if (std::find(named.begin(), named.end(), text) != named.end()) continue;
    if (named.size() == 3) {
      ++more;
      continue;
    }
    named.push_back(std::move(text));
  }
  std::string text;
  for (const std::string& name : named) text += (text.empty() ? "" : ", ") + name;
  return more == 0 ? text : text + " and " + std::to_string(more) + " more";
}

// The TP's finding against the merged list TPs, if any; counted in summary.
void CheckTp(const TpInfo& tp, const RecordPlace& place, std::uint32_t toleranceKhz, bool complete,
             Candidates& candidates, SatelliteSummary& summary,
             const std::function<void(Finding)>& add) {
  // The workbook holds MHz and kS/s; the lists hold kHz and S/s, so both values are scaled by
  // 1000.
  const std::uint32_t khz = tp.fre() * 1000u;
  const char polarity = tp.polar() ? 'V' : 'H';
  const std::string written = std::to_string(tp.fre()) + " " + polarity;
  // Each TP adds one to tps and exactly one to matched, otherPolarisation or notInList.
  ++summary.tps;
  Candidate* same = candidates.Nearest(polarity, khz);
  Candidate* other = candidates.Nearest(polarity == 'V' ? 'H' : 'V', khz);
  // A same-polarity candidate within tolerance wins even when the other polarity has a nearer one.
  // used is not tested here, so two workbook TPs may match the same candidate.
  if (same != nullptr && Distance(*same, khz) <= toleranceKhz) {
    same->used = true;
    ++summary.matched;
    const std::uint32_t rate = tp.symbolRate() * 1000u;
    const std::uint32_t listRate = same->tp->symbolRate;
    // Reported when the rates differ by more than 1% of the list rate. The product is 64-bit so it
    // cannot overflow. List 27500000 against 27700 (200000 * 100 = 20000000) is not reported.
    // Against 27800 (30000000 > 27500000) it is, and against 2750 it is.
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
  } else if (other != nullptr && Distance(*other, khz) <= toleranceKhz) {
    // Marked used, so this list TP is not also counted as left out.
    other->used = true;
    ++summary.otherPolarisation;
    const char listPolarity = static_cast<char>(other->tp->polarisation);
    // The list's own polarity is shown; "(taken as X)" is added only when LinearOf maps it to
    // another letter.
    const char taken = reference::LinearOf(other->tp->polarisation);
    add({FindingKind::PolarisationDiffers,
         place.sheet,
         place.line,
         rules::kColumns[rules::kPolar],
         std::string(1, polarity),
         written + (complete ? ": the list has " : ": the lists have ") +
             Thousandths(other->tp->frequencyKhz) + " only as " + listPolarity +
             (listPolarity != taken ? std::string(" (taken as ") + taken + ")" : "") + " (" +
             ListTpText(other->tp->frequencyKhz, listPolarity, other->tp->symbolRate) + ", " +
             Where(*other) + "); check the polarity",
         {EntryOf(*other)}});
  } else {
    ++summary.notInList;
    // With a list unread, the TP may be in that one, so it is counted but not reported.
    if (!complete) return;
    // The nearest of either polarity: the likely typo.
    std::string names;
    std::vector<ListEntry> entries;
    // Up to three nearest of either polarity are offered as likely intended TPs, with their
    // entries.
    for (const Candidate* c : candidates.NearestOfEither(khz, 3)) {
      names += (names.empty() ? "" : ", ") + ListTpText(c->tp->frequencyKhz,
                                                        static_cast<char>(c->tp->polarisation),
                                                        c->tp->symbolRate);
      entries.push_back(EntryOf(*c));
    }
    add({FindingKind::TpNotInList, place.sheet, place.line, rules::kColumns[rules::kFre],
         std::to_string(tp.fre()),
         written + " is not in the list within " + Thousandths(toleranceKhz) + " MHz" +
             (names.empty() ? "" : "; the nearest there: " + names) +
             "; check the frequency and the polarity",
         std::move(entries)});
  }
}

}  // namespace

std::string Thousandths(std::uint32_t value) {
  // 12551500 -> "12551" and rest 500. Adding 1000 keeps the leading zeros ("1500" -> "500"), and
  // the trailing zeros are then dropped, giving "12551.5". A rest of 5 gives "12551.005".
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

std::vector<SatelliteSummary> CheckAgainstLists(const ReferenceLists& lists,
                                                const std::vector<WorkbookSatellite>& satellites,
                                                const std::function<void(Finding)>& add) {
  // summaries[k] belongs to satellites[k]; a summary is pushed for every satellite, matched or
  // not.
  std::vector<SatelliteSummary> summaries;
  // The places the workbook's satellites are found at (by the first list
  // satellite there), with the merged TPs and the summaries of the
  // workbook's satellites there: a satellite split into rows of 20 is one.
  struct Place {
    Candidates candidates;
    std::string foundAs;
    std::vector<std::size_t> summaries;
  };
  // Keyed by the first list satellite found. The first workbook satellite to arrive builds the
  // Candidates and foundAs from its own match, and later ones at the same key share them and their
  // used marks.
  std::map<const ListSatellite*, Place> places;
  std::optional<reference::NameIndex> names;
  for (const WorkbookSatellite& satellite : satellites) {
    SatelliteSummary& summary = summaries.emplace_back();
    summary.place = satellite.place;
    summary.name = satellite.name;
    summary.longitude = satellite.longitude;
    std::string why;
    const auto found = Match(lists, satellite, names, &why);
    if (found.empty()) {
      // With a list unread, an unmatched satellite is left with found false and no finding.
      if (!lists.complete) continue;
      // The reason is built in UTF-8 and converted to the narrow code page for the finding.
      add({FindingKind::SatelliteNotInList, summary.place.sheet, summary.place.line,
           rules::kColumns[rules::kFre], satellite.longitude,
           platform::NarrowFromWide(platform::Utf16FromUtf8(
               why + ": its TPs are not checked; write its longitude as the list does"))});
      continue;
    }
    auto at = places.find(found.front());
    if (at == places.end())
      at = places.emplace(found.front(), Place{Candidates(found), FoundAs(found), {}}).first;
    Place& place = at->second;
    // The index of the summary just pushed.
    place.summaries.push_back(summaries.size() - 1);
    summary.found = true;
    summary.foundAs = place.foundAs;
    for (const auto& [tp, where] : satellite.tps)
      CheckTp(*tp, where, lists.toleranceKhz, lists.complete, place.candidates, summary, add);
  }
  // The lists' TPs a satellite's LNB takes that no satellite of the
  // workbook at its place has.
  for (const auto& [first, place] : places) {
    for (const std::size_t k : place.summaries) {
      const SatelliteInfo& record = *satellites[k].record;
      const reference::Lnb lnb = reference::LnbOf(record.localFre1(), record.localFre2());
      for (const auto& polarity : place.candidates) {
        for (const Candidate& c : polarity)
          if (!c.used && lnb.Takes(reference::MhzOf(c.tp->frequencyKhz))) ++summaries[k].leftOut;
      }
    }
  }
  return summaries;
}

}  // namespace checks
