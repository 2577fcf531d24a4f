#pragma once
// What `new` takes from the lists for one satellite of the workbook it
// starts: a name the TP file keeps whole, and the lists' TPs on the LNB's
// band within the receiver's ranges, each once.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "reference/lnb.h"
#include "reference/tp_list.h"

namespace reference {

// A list's satellite name for the workbook: without the position it
// carries ("19.2E Astra 1KR", "Astra (19.2E)", "Astra-19.2E"), cut at a
// character's end to what the TP file keeps in the narrow code page. UTF-8.
std::string WorkbookName(const std::string& listName);

struct ChosenTp {
  int mhz = 0;
  char polarity = 'H';  // H or V, as the receiver switches
  int kiloSymbols = 0;
};

struct ChosenSatellite {
  std::string name;           // WorkbookName of the first list satellite there
  std::vector<ChosenTp> tps;  // by frequency, then polarity; one per frequency and polarity
  std::size_t outOfRange = 0;  // on the band, outside the receiver's ranges
  std::size_t offBand = 0;     // not on the LNB's band
};

// The lists' satellites at a position, merged; nothing when none is there.
std::optional<ChosenSatellite> ChooseSatellite(const std::vector<TpList>& lists, int position,
                                               const Lnb& lnb);

}  // namespace reference
