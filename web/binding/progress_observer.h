#pragma once
// Passes every event of an import on to the checks, and tells the page
// which sheet and line the import has reached, a few times a second at
// most, so a long import shows that it moves.
#include <chrono>
#include <functional>

#include "ExcelReader/source/ImportObserver.h"

namespace web {

class ProgressObserver : public ImportObserver {
 public:
  // The sheet (as the operator names it) and the line reached.
  using Tell = std::function<void(const CString& sheet, int line)>;
  ProgressObserver(ImportObserver& next, Tell tell) : next_(next), tell_(std::move(tell)) {}

  void TableListed(const CString& table, const CStringArray& columns, bool selected) override {
    next_.TableListed(table, columns, selected);
  }
  void TableStarted(const CString& table) override;
  void RowRead(int line, const CString (&texts)[4], std::u16string_view nameAsWritten) override;
  void RuleBroken(const BrokenRule& broken) override { next_.RuleBroken(broken); }
  void RowEnded(RowEnd end) override { next_.RowEnded(end); }
  void TableEnded(bool stoppedEarly) override { next_.TableEnded(stoppedEarly); }
  void Entry(std::int32_t level, const CString& message) override { next_.Entry(level, message); }
  void ImportEnded(bool good, const std::vector<SatelliteInfo*>& satellites,
                   const std::vector<TpInfo*>& tps) override {
    next_.ImportEnded(good, satellites, tps);
  }

 private:
  ImportObserver& next_;
  Tell tell_;
  CString sheet_;
  std::chrono::steady_clock::time_point next_tell_{};
};

}  // namespace web
