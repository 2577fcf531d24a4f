/*
 * Finds the lists' satellites by position or by name, and builds the text that messages give for
 * them. A satellite's place is its list position if it has one, else the position its name
 * carries. SatellitesAt accepts a match on either one. NameIndex makes one key per satellite when
 * it is built and keeps pointers into the lists it was given, so those lists must outlive it and
 * must not move their satellites. NearestText walks every satellite once, keeping the two closest
 * distinct texts and counting the satellites that have no place.
 */
#include "reference/list_search.h"

#include <algorithm>

#include "reference/list_values.h"
#include "reference/longitude.h"
#include "text/plural.h"
#include "workbook/ascii.h"

namespace reference {
namespace {

// A name as names are matched: without spaces, ASCII letter case aside.
std::string NameKey(std::string_view utf8) {
  std::string key;
  for (const char c : utf8)
    if (!ascii::IsSpace(c)) key += ascii::ToLower(c);
  return key;
}

}  // namespace

std::optional<int> PlaceOf(const ListSatellite& s) {
  // A list position wins even when the name gives another. The result is empty only when neither
  // exists.
  return s.position ? s.position : s.namedPosition;
}

std::vector<const ListSatellite*> SatellitesAt(const std::vector<TpList>& lists, int position) {
  std::vector<const ListSatellite*> found;
  const auto at = [position](const std::optional<int>& p) {
    // A separation of 0 means the same tenth, so 180.0E (1800) and 180.0W (-1800) match here.
    return p && Separation(*p, position) == 0;
  };
  for (const TpList& list : lists) {
    for (const ListSatellite& s : list.satellites)
      if (at(s.position) || at(s.namedPosition)) found.push_back(&s);
  }
  return found;
}

NameIndex::NameIndex(const std::vector<TpList>& lists) {
  for (const TpList& list : lists) {
    for (const ListSatellite& s : list.satellites)
      entries_.push_back({NameKey(SplitPosition(s.name, s.position).rest), &s});
  }
}

std::vector<const ListSatellite*> NameIndex::Find(const std::string& name, bool cut) const {
  std::vector<const ListSatellite*> found;
  // Without the position its end may give, and whole: a list that places
  // "Astra-2E" at 28.2E keeps the name whole.
  const std::string key = NameKey(SplitPosition(name).rest);
  const std::string whole = NameKey(name);
  const auto matches = [cut](const std::string& entry, const std::string& wanted) {
    // An empty key never matches, so a name of only spaces or only a position finds nothing
    // through it. With cut, "Astra" finds "Astra 1KR" because "astra1kr" starts with "astra".
    return !wanted.empty() && (entry == wanted || (cut && entry.starts_with(wanted)));
  };
  for (const Entry& entry : entries_) {
    if (matches(entry.key, key) || matches(entry.key, whole)) found.push_back(entry.satellite);
  }
  return found;
}

std::string SatelliteText(const ListSatellite& s) {
  const auto place = PlaceOf(s);
  return (place ? LongitudeText(*place) + " " : std::string()) + "'" + Shown(s.name) + "'";
}

std::string NearestText(const std::vector<TpList>& lists, int position) {
  // The two nearest places, each named once (a list given twice names its
  // satellites twice); the first of the list order among equals.
  std::vector<std::pair<int, std::string>> nearest;  // separation, text
  std::size_t unplaced = 0;
  const ListSatellite* firstUnplaced = nullptr;
  for (const TpList& list : lists) {
    for (const ListSatellite& s : list.satellites) {
      const auto place = PlaceOf(s);
      if (!place) {
        // Only the first satellite without a place is named; the others are only counted.
        if (unplaced++ == 0) firstUnplaced = &s;
        continue;
      }
      const int apart = Separation(*place, position);
      // Once two are kept, a satellite that is no nearer than the farther one is dropped before
      // its text is built. On a tie, the one kept earlier stays.
      if (nearest.size() == 2 && apart >= nearest.back().first) continue;
      std::string text = SatelliteText(s);
      if (std::any_of(nearest.begin(), nearest.end(),
                      [&](const auto& n) { return n.second == text; }))
        continue;
      if (nearest.size() == 2) nearest.pop_back();
      nearest.emplace_back(apart, std::move(text));
      // The sort is stable, so among equal separations the earlier satellite in list order comes
      // first.
      std::stable_sort(nearest.begin(), nearest.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    }
  }
  std::string text;
  for (const auto& [apart, name] : nearest)
    text += (text.empty() ? "; the nearest: " : ", ") + name;
  if (firstUnplaced != nullptr) {
    text += "; " + SatelliteText(*firstUnplaced) +
            text::PluralForm(unplaced, "", " and " + std::to_string(unplaced - 1) + " more") +
            text::PluralForm(unplaced, " of the lists has no position and is found by name only",
                             " of the lists have no position and are found by name only");
  }
  return text;
}

}  // namespace reference
