#pragma once
// Checks over the records an import made, as the receiver will hold them:
// equal names, TPs given twice, TPs and satellites without each other, and
// frequencies no tuner behind the satellite's LNB can take.
#include <functional>
#include <vector>

#include "checks/finding.h"
#include "image/FlashRecords.h"

namespace checks {

// Where a record's row is in the workbook.
struct RecordPlace {
  CString sheet;
  int line = 0;
};

// The places run parallel to the records; std::logic_error when they do not.
void CheckRecords(const std::vector<SatelliteInfo*>& satellites, const std::vector<TpInfo*>& tps,
                  const std::vector<RecordPlace>& satellitePlaces,
                  const std::vector<RecordPlace>& tpPlaces,
                  const std::function<void(Finding)>& add);

}  // namespace checks
