/*
 * Builds a plan of satellites and their TPs from the rows the import reports, and records how each
 * row was kept: written, refused because the file was full, or past the TP limit. TableStarted
 * resets the per-sheet state. RowRead keeps the row's texts and line, and RowEnded, which must
 * come after RowRead for the same row, sorts the row and appends it. Satellites are capped at
 * kMaxSatellites and TPs at kMaxTps over all satellites together; rows over a cap are counted, not
 * stored.
 */
#include "checks/band_plan.h"

#include "checks/finding.h"
#include "rules/channel_rules.h"

namespace checks {

void BandPlanCollector::TableStarted(const CString& table) {
  sheet_ = SheetName(table);
  satelliteInSheet_ = false;
}

// The texts are copied because RowEnded reads them later; the last argument is not used.
void BandPlanCollector::RowRead(int line, const CString (&texts)[4], std::u16string_view) {
  line_ = line;
  for (int c = 0; c < rules::kColumnCount; ++c) texts_[c] = texts[c];
}

void BandPlanCollector::RowEnded(RowEnd end) {
  switch (end) {
    case RowEnd::Satellite:
      return AddSatellite(true);
    case RowEnd::NoRoom:  // the full file refused the row, a satellite or a TP
      // A refused row is a satellite or a TP according to its name column.
      return rules::IsSatelliteRow(texts_[rules::kName]) ? AddSatellite(false)
                                                         : AddTp(PlannedTp::Kept::NoRoom);
    case RowEnd::Tp:
      return AddTp(PlannedTp::Kept::Written);
    case RowEnd::OverTpLimit:
      return AddTp(PlannedTp::Kept::PastLimit);
    case RowEnd::OfRefusedSatellite:
      return AddTp(PlannedTp::Kept::NoRoom);
    case RowEnd::Skipped:
    case RowEnd::Failed:
      return;  // no value to draw it by
  }
}

void BandPlanCollector::AddSatellite(bool written) {
  satelliteInSheet_ = true;
  // Remembered so that TPs following a satellite that was not kept are dropped, because AddTp
  // returns early.
  lastSatelliteKept_ = satellites_.size() < kMaxSatellites;
  if (!lastSatelliteKept_) {
    ++satellitesNotKept_;
    return;
  }
  satellites_.push_back({CString(rules::SatelliteName(texts_[rules::kName])),
                         texts_[rules::kFre],
                         sheet_,
                         line_,
                         rules::ReadNumber(texts_[rules::kSymbolRate]),
                         rules::ReadNumber(texts_[rules::kPolar]),
                         written,
                         {},
                         0});
}

void BandPlanCollector::AddTp(PlannedTp::Kept kept) {
  if (!lastSatelliteKept_) return;                     // counted with its satellite
  // A TP that comes before any satellite gets an empty satellite to hang on.
  if (satellites_.empty()) satellites_.push_back({});  // TPs before the first satellite
  PlannedSatellite& satellite = satellites_.back();
  // tps_ is not reset per sheet, so the limit counts TPs in every sheet together; a TP over it
  // only adds to its satellite's tpsNotKept.
  if (tps_ >= kMaxTps) {
    ++satellite.tpsNotKept;
    return;
  }
  ++tps_;
  const auto polarity = rules::ReadPolarity(texts_[rules::kPolar]);
  // A polarity read as 1 becomes 'V'; any other value, or none, becomes 'H'. The last field is set
  // for a TP that comes before any satellite in its sheet.
  satellite.tps.push_back({sheet_, line_, rules::ReadNumber(texts_[rules::kFre]),
                           rules::ReadNumber(texts_[rules::kSymbolRate]),
                           polarity.value_or(0) == 1 ? 'V' : 'H', kept, !satelliteInSheet_});
}

}  // namespace checks
