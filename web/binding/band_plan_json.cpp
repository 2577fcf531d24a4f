/*
 * Builds the band-plan JSON by string concatenation, with no JSON library. BandPlanJson walks the
 * collector's satellites in order and, for each, adds its own fields, then the LNB and receiver
 * ranges from Bands and the TP array from Tps. Narrow names and sheets go through JsonNarrow for
 * quoting and encoding.
 */
#include "web/binding/band_plan_json.h"

#include "cli/json_text.h"
#include "reference/lnb.h"
#include "rules/channel_rules.h"

namespace web {
namespace {

using zembra_cli::JsonNarrow;

const char* KeptName(checks::PlannedTp::Kept kept) {
  switch (kept) {
    case checks::PlannedTp::Kept::Written:
      return "written";
    case checks::PlannedTp::Kept::PastLimit:
      return "past-limit";
    case checks::PlannedTp::Kept::NoRoom:
      return "no-room";
  }
  // Reached only for a value outside the three enumerators, which is then reported as written.
  return "written";
}

std::string Tps(const std::vector<checks::PlannedTp>& tps) {
  std::string json = "[";
  for (const checks::PlannedTp& tp : tps) {
    // The separator goes before every element except the first, which is when json still holds
    // only the opening "[".
    json += (json.size() > 1 ? ", " : "");
    json += "{\"sheet\": " + JsonNarrow(tp.sheet) + ", \"line\": " + std::to_string(tp.line) +
            ", \"frequency\": " + std::to_string(tp.frequency) + ", \"polarity\": \"" +
            tp.polarity + "\", \"symbolRate\": " + std::to_string(tp.symbolRate) +
            ", \"kept\": \"" + KeptName(tp.kept) +
            "\", \"beforeSatellite\": " + (tp.beforeSatellite ? "true" : "false") + "}";
  }
  return json + "]";
}

// The receiver's ranges and the LNB's band; none for the TPs before the
// first satellite, which have no local frequencies.
std::string Bands(const checks::PlannedSatellite& s) {
  // A line of 0 marks the entry for TPs met before any satellite row, so there are no local
  // frequencies to look up.
  if (s.line == 0) return "\"lnb\": null, \"receiver\": []";
  const reference::Lnb lnb = reference::LnbOf(s.localFre1, s.localFre2);
  std::string json = "\"lnb\": ";
  // An LNB whose high frequency is 0 is written as null, not as an object with a zero band.
  json += lnb.high != 0 ? "{\"low\": " + std::to_string(lnb.low) +
                              ", \"high\": " + std::to_string(lnb.high) + "}"
                        : "null";
  json += ", \"receiver\": [";
  const auto ranges = rules::TunableRanges(s.localFre1, s.localFre2);
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    // Each tunable range becomes a two-element array, e.g. low 950 and high 2150 give [950, 2150].
    json += (k ? ", [" : "[") + std::to_string(ranges[k].low) + ", " +
            std::to_string(ranges[k].high) + "]";
  }
  return json + "]";
}

}  // namespace

std::string BandPlanJson(const checks::BandPlanCollector& plan) {
  std::string json = "{\"satellites\": [";
  bool first = true;
  for (const checks::PlannedSatellite& s : plan.Satellites()) {
    // Each satellite starts on its own line indented by four spaces; the flag puts the comma
    // before every satellite but the first.
    json += first ? "\n    " : ",\n    ";
    first = false;
    json += "{\"name\": " + JsonNarrow(s.name) + ", \"longitude\": " + JsonNarrow(s.longitude) +
            ", \"sheet\": " + JsonNarrow(s.sheet) + ", \"line\": " + std::to_string(s.line) +
            ", \"localFre1\": " + std::to_string(s.localFre1) +
            ", \"localFre2\": " + std::to_string(s.localFre2) +
            ", \"written\": " + (s.written ? "true" : "false") + ", " + Bands(s) +
            ", \"tps\": " + Tps(s.tps) + ", \"tpsNotKept\": " + std::to_string(s.tpsNotKept) + "}";
  }
  // The count of satellites not kept follows the closed array as a sibling of "satellites".
  return json + "], \"satellitesNotKept\": " + std::to_string(plan.SatellitesNotKept()) + "}";
}

}  // namespace web
