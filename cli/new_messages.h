#pragma once
// What `zembra-tp new` tells of each satellite it looked for in the lists.
#include <cstddef>
#include <optional>
#include <string>

#include "reference/lnb.h"
#include "reference/workbook_start.h"

namespace zembra_cli {

// The line for a satellite whose TPs went into the workbook, in satellite
// rows of at most 20: "19.2E 'Astra 1KR': 4 TPs on the band of the LNB
// 9750/10600; 1 more TP of the lists there off that band needs another LNB".
// Ends in a line feed.
std::string ChosenSatelliteText(const reference::ChosenSatellite& chosen, int position,
                                std::size_t satelliteRows);

// Why a satellite of the lists gives the workbook no TP, for a chosen with
// no tps: none of the lists' TPs there is on the band of the LNB asked for
// (or, without one, of either LNB) within the receiver's ranges.
std::string NoUsableTpText(const reference::ChosenSatellite& chosen, int position,
                           const std::optional<reference::Lnb>& asked);

}  // namespace zembra_cli
