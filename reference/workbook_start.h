#pragma once
// What `new` takes from the lists for one satellite of the workbook it
// starts: the LNB, the lists' TPs on its band within the receiver's ranges,
// each once, and satellite rows the import takes whole: at most 20 TPs
// each, under names the TP file keeps whole and apart.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reference/lnb.h"
#include "reference/tp_list.h"

namespace reference {

// A list's satellite name for the workbook: without the position it
// carries ("19.2E Astra 1KR", "Astra (19.2E)", "Astra-19.2E") and the band
// word lists put first ("Ku-band Astra 1KR"), control characters as
// spaces, cut at a character's end to what the TP file keeps in the narrow
// code page. UTF-8. listPosition is where the list puts the satellite, if
// it says (SplitPosition).
std::string WorkbookName(const std::string& listName,
                         std::optional<int> listPosition = std::nullopt);

struct ChosenTp {
  int mhz = 0;
  char polarity = 'H';  // H or V, as the receiver switches
  int kiloSymbols = 0;
};

// A satellite row and the TPs under it.
struct SatelliteRows {
  std::string name;  // UTF-8
  std::vector<ChosenTp> tps;
};

struct ChosenSatellite {
  Lnb lnb;
  std::string name;            // WorkbookName of the first list satellite there
  std::vector<ChosenTp> tps;   // by frequency, then polarity; one per frequency and polarity
  std::size_t outOfRange = 0;  // on the band, outside the receiver's ranges
  std::size_t offBand = 0;     // not on the LNB's band
  // Entries of the lists given again for one of tps with another symbol
  // rate: the first is written.
  std::size_t otherRates = 0;
  // The tps in runs of 20, each under a name no row has taken yet, as the
  // TP file keeps names: "Turksat", "Turksat 2", ... The names are added
  // to taken.
  std::vector<SatelliteRows> Rows(std::set<std::string>& taken) const;
};

// The lists' satellites at a position, merged; nothing when none is there.
// Without an LNB, the universal or the C-band one, whichever takes more of
// the TPs there.
std::optional<ChosenSatellite> ChooseSatellite(const std::vector<TpList>& lists, int position,
                                               const std::optional<Lnb>& lnb);

}  // namespace reference
