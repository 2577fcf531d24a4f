#pragma once
// Finding a satellite in the lists: by position or by name, or the nearest
// ones as a hint when none is there; and how a list's satellite is named in
// messages.
#include <optional>
#include <string>
#include <vector>

#include "reference/tp_list.h"

namespace reference {

// The lists' satellites at a position (by the list's position or the one
// its name gives), in list order.
std::vector<const ListSatellite*> SatellitesAt(const std::vector<TpList>& lists, int position);

// Where a satellite is: the list's position, else the one its name gives.
std::optional<int> PlaceOf(const ListSatellite& s);

// The lists' satellites by name: spaces, ASCII letter case and the position
// a list's name carries aside. The keys are made once, for every look-up.
class NameIndex {
 public:
  explicit NameIndex(const std::vector<TpList>& lists);
  // A name (UTF-8), with and without the position its end may give ("Astra-2E"
  // is found as a list keeps it whole); one that the TP file may have cut
  // (cut) also finds the names that begin as it does.
  std::vector<const ListSatellite*> Find(const std::string& name, bool cut) const;

 private:
  struct Entry {
    std::string key;  // of the name without its position
    const ListSatellite* satellite;
  };
  std::vector<Entry> entries_;
};

// "19.2E 'Astra 1KR/1L/1M/1N'", or "'Astra'" without a position; UTF-8.
std::string SatelliteText(const ListSatellite& satellite);
// "; the nearest: 13.0E 'Hotbird', 28.2E 'Astra 2'", and the satellites
// that have no position and are found by name only; nothing when there are
// neither.
std::string NearestText(const std::vector<TpList>& lists, int position);

}  // namespace reference
