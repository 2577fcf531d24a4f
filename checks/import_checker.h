#pragma once
// Follows one import as its observer and collects what will not reach the
// receiver as the workbook writes it: every report entry with its sheet and
// value, cut names, dropped TPs and rows, numbers read in part, sheets not
// read, long runs of empty rows, and the checks over the records made.
#include <array>
#include <cstddef>
#include <vector>

#include "ExcelReader/source/ImportObserver.h"
#include "checks/finding.h"
#include "checks/record_checks.h"
#include "checks/reference_checks.h"
#include "checks/sheet_tail.h"

namespace checks {

class ImportChecker : public ImportObserver {
 public:
  // At most this many findings of one kind are kept; the rest are counted.
  static constexpr std::size_t kKeptPerKind = 1000;
  // A run of this many empty rows or more is one finding, not 3 warnings a row.
  static constexpr int kLongEmptyRun = 10;

  // The workbook is read again, after the import, only to count the rows a
  // full TP file left unread and to find the value that ends a sheet.
  // With lists, the satellites and TPs are also checked against them.
  explicit ImportChecker(CString workbookPath, const ReferenceLists* lists = nullptr)
      : tails_(std::move(workbookPath)), lists_(lists) {}

  // After the import: the findings in sheet and line order (at most
  // kKeptPerKind of each kind), and how many of each there were.
  const std::vector<Finding>& Findings() const { return findings_; }
  std::size_t Count(FindingKind kind) const { return counts_[static_cast<int>(kind)]; }
  std::size_t Total() const;
  // "3 findings (2 tuning, 1 name-truncated)".
  std::string CountsText() const;
  // Against the lists: one summary per satellite of a good import.
  const std::vector<SatelliteSummary>& Summaries() const { return summaries_; }

  void TableListed(const CString& table, const CStringArray& columns, bool selected) override;
  void TableStarted(const CString& table) override;
  void RowRead(int line, const CString (&texts)[4], std::u16string_view nameAsWritten) override;
  void RuleBroken(const BrokenRule& broken) override;
  void RowEnded(RowEnd end) override;
  void TableEnded(bool stoppedEarly) override;
  void Entry(std::int32_t level, const CString& message) override;
  void ImportEnded(bool good, const std::vector<SatelliteInfo*>& satellites,
                   const std::vector<TpInfo*>& tps) override;

 private:
  // Lines that ended the same way, told as one finding.
  struct LineGroup {
    int count = 0;
    RecordPlace first, last;
    void Take(const RecordPlace& place);
  };

  void Add(Finding finding);
  RecordPlace Here() const { return {sheets_[table_], line_}; }
  Finding RowFinding(const BrokenRule& broken) const;
  void CheckNumber(int column);
  void CloseEmptyRun(bool sheetEnds);
  void TellTpLimit();
  void TellCarriedOver();
  void TellCapacity();
  std::vector<WorkbookSatellite> WorkbookSatellites(const std::vector<SatelliteInfo*>& satellites,
                                                    const std::vector<TpInfo*>& tps) const;

  SheetTails tails_;
  const ReferenceLists* lists_;
  // A satellite row's texts, as the workbook writes them.
  struct SatelliteTexts {
    CString name;       // after the "#"
    CString longitude;  // the Fre(Longitude) cell
  };
  std::vector<SatelliteTexts> satelliteTexts_;  // parallel to satellitePlaces_
  std::vector<SatelliteSummary> summaries_;
  CStringArray tables_;    // as the workbook lists them
  CStringArray sheets_;    // the same, as the operator names them
  std::size_t table_ = 0;  // the table being read, or read last
  bool started_ = false;   // a table has been read
  bool inRow_ = false;
  int line_ = 0;
  CString texts_[4];
  std::u16string nameAsWritten_;

  struct EmptyRun {
    bool open = false;
    int first = 0, last = 0;
    std::vector<Finding> held;  // its warnings, told one by one if the run stays short
  } run_;

  std::size_t satellites_ = 0, tps_ = 0;  // records made so far
  std::vector<RecordPlace> satellitePlaces_, tpPlaces_;
  LineGroup overLimit_;           // TPs past the 20th of the last satellite
  LineGroup ofRefusedSatellite_;  // TPs whose satellite did not fit
  LineGroup carriedOver_;         // TPs atop a sheet, counted to an earlier sheet's satellite
  bool satelliteInTable_ = false;
  int noRoomLine_ = 0;  // the row a capacity test refused
  bool noRoomSatellite_ = false;

  std::vector<Finding> unrelatedSheets_;  // sheet-not-read of sheets unlike a channel list
  std::vector<Finding> findings_;
  std::array<std::size_t, kFindingKinds> counts_{};
};

}  // namespace checks
