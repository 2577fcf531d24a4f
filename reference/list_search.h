#pragma once
// Finding a satellite in the lists: by position, or the nearest ones as a
// hint when none is there.
#include <string>
#include <vector>

#include "reference/tp_list.h"

namespace reference {

// The lists' satellites at a position, in list order.
std::vector<const ListSatellite*> SatellitesAt(const std::vector<TpList>& lists, int position);

// The count satellites nearest to a position, the short way round.
std::vector<const ListSatellite*> NearestSatellites(const std::vector<TpList>& lists, int position,
                                                    std::size_t count);

// "19.2E 'Astra 1KR/1L/1M/1N'", or "'Astra'" without a position; UTF-8.
std::string SatelliteText(const ListSatellite& satellite);
// "; the nearest: 13.0E 'Hotbird', 28.2E 'Astra 2'", or nothing when no
// satellite of the lists has a position.
std::string NearestText(const std::vector<TpList>& lists, int position);

}  // namespace reference
