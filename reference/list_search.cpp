#include "reference/list_search.h"

#include <algorithm>

#include "reference/longitude.h"

namespace reference {

std::vector<const ListSatellite*> SatellitesAt(const std::vector<TpList>& lists, int position) {
  std::vector<const ListSatellite*> found;
  for (const TpList& list : lists) {
    for (const ListSatellite& s : list.satellites)
      if (s.position && Separation(*s.position, position) == 0) found.push_back(&s);
  }
  return found;
}

std::vector<const ListSatellite*> NearestSatellites(const std::vector<TpList>& lists, int position,
                                                    std::size_t count) {
  std::vector<const ListSatellite*> near;
  for (const TpList& list : lists) {
    for (const ListSatellite& s : list.satellites)
      if (s.position) near.push_back(&s);
  }
  const auto apart = [position](const ListSatellite* s) {
    return Separation(*s->position, position);
  };
  // Stable: list order among equals.
  std::stable_sort(near.begin(), near.end(),
                   [&](const auto* a, const auto* b) { return apart(a) < apart(b); });
  near.resize(std::min(count, near.size()));
  return near;
}

std::string SatelliteText(const ListSatellite& s) {
  return (s.position ? LongitudeText(*s.position) + " " : std::string()) + "'" + s.name + "'";
}

std::string NearestText(const std::vector<TpList>& lists, int position) {
  std::string text;
  for (const ListSatellite* s : NearestSatellites(lists, position, 2))
    text += (text.empty() ? "; the nearest: " : ", ") + SatelliteText(*s);
  return text;
}

}  // namespace reference
