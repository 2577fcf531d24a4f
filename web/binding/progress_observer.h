#pragma once
// Passes every event of an import on to the observers behind it (the
// checks, the band plan), and tells the page
// which sheet and line the import has reached, a few times a second at
// most, so a long import shows that it moves.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

#include "ExcelReader/source/ImportObserver.h"

namespace web {

class ProgressObserver : public ImportObserver {
 public:
  // The sheet (as the operator names it) and the line reached.
  using Tell = std::function<void(const CString& sheet, int line)>;
  ProgressObserver(std::initializer_list<ImportObserver*> next, Tell tell)
      : next_(next), tell_(std::move(tell)) {}

  void TableListed(const CString& table, const CStringArray& columns, bool selected) override {
    for (ImportObserver* o : next_) o->TableListed(table, columns, selected);
  }
  void TableStarted(const CString& table) override;
  void RowRead(int line, const CString (&texts)[4], std::u16string_view nameAsWritten) override;
  void RuleBroken(const BrokenRule& broken) override {
    for (ImportObserver* o : next_) o->RuleBroken(broken);
  }
  void RowEnded(RowEnd end) override {
    for (ImportObserver* o : next_) o->RowEnded(end);
  }
  void TableEnded(bool stoppedEarly) override {
    for (ImportObserver* o : next_) o->TableEnded(stoppedEarly);
  }
  void Entry(std::int32_t level, const CString& message) override {
    for (ImportObserver* o : next_) o->Entry(level, message);
  }
  void ImportEnded(bool good, const std::vector<SatelliteInfo*>& satellites,
                   const std::vector<TpInfo*>& tps) override {
    for (ImportObserver* o : next_) o->ImportEnded(good, satellites, tps);
  }

 private:
  std::vector<ImportObserver*> next_;
  Tell tell_;
  CString sheet_;
  std::chrono::steady_clock::time_point next_tell_{};
};

}  // namespace web
