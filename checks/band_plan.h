#pragma once
// What a band plan draws of a workbook: each satellite row the import read
// with its local frequencies, and the TP rows under it with what became of
// them, in reading order. It follows the import as its observer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ExcelReader/source/ImportObserver.h"
#include "platform/strings.h"

namespace checks {

struct PlannedTp {
  enum class Kept : std::uint8_t {
    Written,    // in the TP file
    PastLimit,  // past the 20th of its satellite: dropped
    NoRoom,     // the TP file was full: dropped
  };
  CString sheet;
  int line = 0;
  std::int32_t frequency = 0;   // MHz
  std::int32_t symbolRate = 0;  // kS/s
  char polarity = 'H';
  Kept kept = Kept::Written;
  // Above the first satellite of its sheet: the receiver counts it to the
  // satellite before, or to none.
  bool beforeSatellite = false;
};

struct PlannedSatellite {
  CString name;       // after the "#"; empty for the TPs before the first satellite
  CString longitude;  // the Fre(Longitude) cell's text
  CString sheet;
  int line = 0;  // 0 for the TPs before the first satellite
  std::int32_t localFre1 = 0, localFre2 = 0;
  bool written = true;  // false when the TP file had no room for it
  std::vector<PlannedTp> tps;
  std::size_t tpsNotKept = 0;  // TP rows past the plans' kMaxTps, counted only
};

// The plans hold at most kMaxSatellites satellite rows and kMaxTps TP rows
// in all, so that a page draws them at once; the rows past them are counted.
// (A TP file holds at most about a hundred satellites, or about 500 TPs.)
class BandPlanCollector : public ImportObserver {
 public:
  static constexpr std::size_t kMaxSatellites = 200;
  static constexpr std::size_t kMaxTps = 2000;

  const std::vector<PlannedSatellite>& Satellites() const { return satellites_; }
  std::size_t SatellitesNotKept() const { return satellitesNotKept_; }

  void TableStarted(const CString& table) override;
  void RowRead(int line, const CString (&texts)[4], std::u16string_view nameAsWritten) override;
  void RowEnded(RowEnd end) override;

 private:
  void AddSatellite(bool written);
  void AddTp(PlannedTp::Kept kept);

  std::vector<PlannedSatellite> satellites_;
  std::size_t tps_ = 0;
  std::size_t satellitesNotKept_ = 0;
  bool lastSatelliteKept_ = true;
  bool satelliteInSheet_ = false;
  CString sheet_;
  int line_ = 0;
  CString texts_[4];
};

}  // namespace checks
