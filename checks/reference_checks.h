#pragma once
// A workbook's satellites and TPs against published TP lists: each
// satellite is found in the lists by its longitude (or, without one, its
// name), and each of its TPs by polarity and the nearest frequency, so that
// a TP typed wrong (11787 for 11778, V for H, 2750 for 27500) is found
// before it reaches a receiver.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "checks/finding.h"
#include "checks/record_checks.h"
#include "image/FlashRecords.h"
#include "reference/tp_list.h"

namespace checks {

struct ReferenceLists {
  std::vector<reference::TpList> lists;  // every list given
  std::uint32_t toleranceKhz = 2000;     // a TP within this is the list's
  // False when a list could not be read: what none of these lists has may
  // be in that one, so nothing is told as not in the lists.
  bool complete = true;
};

// A satellite of the workbook as the import made it, with the rows of it
// and its TPs.
struct WorkbookSatellite {
  const SatelliteInfo* record = nullptr;
  RecordPlace place;
  CString name;       // after the "#", as written
  CString longitude;  // the Fre(Longitude) cell
  std::vector<std::pair<const TpInfo*, RecordPlace>> tps;
};

// What became of one satellite of the workbook.
struct SatelliteSummary {
  RecordPlace place;
  CString name;       // as written, narrow
  CString longitude;  // as written, narrow
  bool found = false;
  CString foundAs;  // the lists' satellites it was matched to, UTF-8
  int tps = 0;
  int matched = 0;            // TPs the list has (the symbol rate may differ)
  int otherPolarisation = 0;  // the list has the frequency with the other polarity
  int notInList = 0;
  int leftOut = 0;  // the lists' TPs on this satellite's band the workbook has not, each once
};

// Findings go to add; one summary per satellite is returned.
std::vector<SatelliteSummary> CheckAgainstLists(const ReferenceLists& lists,
                                                const std::vector<WorkbookSatellite>& satellites,
                                                const std::function<void(Finding)>& add);

// A thousandth as a decimal: "12551.5" MHz for 12551500 kHz, "27500" kS/s
// for 27500000 S/s.
std::string Thousandths(std::uint32_t value);

// "11778 V 27500", "12551.5 R 22000": a TP as the messages show it.
CString ListTpText(std::uint32_t frequencyKhz, char polarisation, std::uint32_t symbolRate);

}  // namespace checks
