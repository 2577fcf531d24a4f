/*
 * Checks an import's satellite and TP records for what the receiver would get wrong. It reports
 * satellites with equal stored names and TPs given twice or with differing symbol rates under one
 * satellite. It also reports TPs before any satellite, satellites without TPs, and TPs whose
 * intermediate frequency the tuner cannot take. Each finding goes to the add callback with the
 * sheet and line of its row, taken from place vectors that run parallel to the record vectors. A
 * satellite's TPs are the slice of the TP vector from tpIndex, tpCount long.
 */
#include "checks/record_checks.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "rules/channel_rules.h"
#include "text/plural.h"

namespace checks {
namespace {

CString Quoted(std::string_view text) { return "\"" + CString(text) + "\""; }

CString At(const RecordPlace& place) {
  return "line " + std::to_string(place.line) + " of '" + place.sheet + "'";
}

CString TpText(const TpInfo& tp) {
  return std::to_string(tp.fre()) + (tp.polar() ? " V " : " H ") + std::to_string(tp.symbolRate());
}

void CheckNames(const std::vector<SatelliteInfo*>& satellites,
                const std::vector<RecordPlace>& places, const std::function<void(Finding)>& add) {
  // Maps each name to the first satellite that has it. Every later satellite with that name is
  // reported against that first one, so three equal names give two findings.
  std::map<std::string_view, std::size_t> first;
  for (std::size_t k = 0; k < satellites.size(); ++k) {
    const std::string_view name = satellites[k]->sateName();
    const auto [earlier, isNew] = first.emplace(name, k);
    if (isNew) continue;
    add({FindingKind::NameDuplicate, places[k].sheet, places[k].line, rules::kColumns[0],
         CString(name),
         "the stored name " + Quoted(name) + " is the same as that of the satellite on " +
             At(places[earlier->second]) +
             ": the receiver cannot tell them apart; make their first " +
             std::to_string(rules::kSatelliteNameBytes) + " bytes differ"});
  }
}

void CheckTpsOf(const SatelliteInfo& satellite, const std::vector<TpInfo*>& tps,
                const std::vector<RecordPlace>& tpPlaces, const std::function<void(Finding)>& add) {
  // Clamped: a tpIndex past the end gives an empty slice, and a tpCount that runs past the end is
  // cut there.
  const std::size_t begin = std::min<std::size_t>(satellite.tpIndex(), tps.size());
  const std::size_t end = std::min<std::size_t>(begin + satellite.tpCount(), tps.size());
  std::map<int, std::size_t> seen;  // frequency and polarity -> first TP
  for (std::size_t j = begin; j < end; ++j) {
    const TpInfo& tp = *tps[j];
    const RecordPlace& place = tpPlaces[j];
    // One int key for frequency and polarity: with polar() as 0 or 1, 11778 H and 11778 V key as
    // 23556 and 23557.
    const auto [earlier, isNew] = seen.emplace(tp.fre() * 2 + tp.polar(), j);
    if (!isNew) {
      const TpInfo& first = *tps[earlier->second];
      const CString there = At(tpPlaces[earlier->second]);
      // Each repeat is compared only with the first TP of its key. An equal symbol rate makes it a
      // plain duplicate; a different one is a conflict reported on the symbol-rate column.
      if (first.symbolRate() == tp.symbolRate()) {
        add({FindingKind::TpDuplicate, place.sheet, place.line, rules::kColumns[1],
             std::to_string(tp.fre()),
             "the TP " + TpText(tp) + " is already on " + there +
                 " under the same satellite: this row takes one more of its 20 places; "
                 "delete it"});
      } else {
        add({FindingKind::TpConflict, place.sheet, place.line, rules::kColumns[2],
             std::to_string(tp.symbolRate()),
             "the frequency " + std::to_string(tp.fre()) + (tp.polar() ? " V" : " H") +
                 " is already on " + there + " with the symbol rate " +
                 std::to_string(first.symbolRate()) + ", here " + std::to_string(tp.symbolRate()) +
                 ": the receiver keeps both; keep the row that is right"});
      }
    }
    // Run for every TP, repeats included, so a repeated out-of-range TP is reported on each of its
    // rows.
    const rules::Tuning tuning =
        rules::TuningOf(satellite.localFre1(), satellite.localFre2(), tp.fre());
    if (!rules::TunerTakes(tuning.intermediate)) {
      add({FindingKind::Tuning, place.sheet, place.line, rules::kColumns[1],
           std::to_string(tp.fre()),
           "the tuner would see " + std::to_string(tuning.intermediate) + " MHz (|" +
               std::to_string(tp.fre()) + " - " + std::to_string(tuning.lo) +
               "|, the local frequency " + std::to_string(tuning.lo) + " of the satellite " +
               Quoted(satellite.sateName()) + "), outside " + std::to_string(rules::kLowestIf) +
               ".." + std::to_string(rules::kHighestIf) +
               ": no receiver can tune it; check this frequency or the satellite's local "
               "frequencies"});
    }
  }
}

}  // namespace

void CheckRecords(const std::vector<SatelliteInfo*>& satellites, const std::vector<TpInfo*>& tps,
                  const std::vector<RecordPlace>& satellitePlaces,
                  const std::vector<RecordPlace>& tpPlaces,
                  const std::function<void(Finding)>& add) {
  // The import and the observer that placed them count the same rows; when
  // they do not, every finding would land on the wrong line.
  if (satellitePlaces.size() != satellites.size() || tpPlaces.size() != tps.size()) {
    // Thrown before any finding is added, so a mismatch yields no findings at all.
    throw std::logic_error("the checks placed " + std::to_string(satellitePlaces.size()) +
                           " satellites and " + std::to_string(tpPlaces.size()) +
                           " TPs, the import made " + std::to_string(satellites.size()) + " and " +
                           std::to_string(tps.size()));
  }
  CheckNames(satellites, satellitePlaces, add);
  // The first satellite's tpIndex is the number of TP records before it. With no satellites, every
  // TP is counted.
  const std::size_t before = satellites.empty() ? tps.size() : satellites[0]->tpIndex();
  if (before > 0) {
    // One finding for the whole run, placed on the first TP row. In the plural form, the message
    // also names the row of the last such TP.
    add({FindingKind::TpWithoutSatellite,
         tpPlaces[0].sheet,
         tpPlaces[0].line,
         {},
         {},
         text::Plural(before, "TP row", "TP rows") +
             text::PluralForm(before, "", " (to " + At(tpPlaces[before - 1]) + ")") +
             text::PluralForm(before, " comes", " come") +
             " before the first satellite: on the receiver they belong to no satellite; put a "
             "satellite row (\"#name\") above them"});
  }
  for (std::size_t k = 0; k < satellites.size(); ++k) {
    const SatelliteInfo& satellite = *satellites[k];
    // CheckTpsOf still runs for such a satellite but finds an empty slice.
    if (satellite.tpCount() == 0) {
      add({FindingKind::SatelliteWithoutTp, satellitePlaces[k].sheet, satellitePlaces[k].line,
           rules::kColumns[0], CString(satellite.sateName()),
           "the satellite " + Quoted(satellite.sateName()) +
               " has no TP: the receiver lists it with nothing to tune"});
    }
    CheckTpsOf(satellite, tps, tpPlaces, add);
  }
}

}  // namespace checks
