#pragma once
// The band plans of an import as the page draws them, in JSON.
#include <string>

#include "checks/band_plan.h"

namespace web {

// {"satellites": [{"name", "longitude", "sheet", "line", "localFre1",
// "localFre2", "written", "lnb": {"low", "high"} or null, "receiver":
// [[low, high], ...], "tps": [{"sheet", "line", "frequency", "polarity",
// "symbolRate", "kept": "written" | "past-limit" | "no-room",
// "beforeSatellite": above the first satellite of its sheet}],
// "tpsNotKept"}], "satellitesNotKept"}; frequencies in MHz, symbol rates in
// kS/s.
std::string BandPlanJson(const checks::BandPlanCollector& plan);

}  // namespace web
