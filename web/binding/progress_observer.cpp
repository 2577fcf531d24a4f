#include "web/binding/progress_observer.h"

#include "checks/finding.h"

namespace web {
namespace {
constexpr auto kInterval = std::chrono::milliseconds(100);
// The clock is read once in this many rows: reading it costs more than a row.
constexpr int kRowsBetweenLooks = 256;
}  // namespace

void ProgressObserver::TableStarted(const CString& table) {
  sheet_ = checks::SheetName(table);
  tell_(sheet_, 0);
  next_tell_ = std::chrono::steady_clock::now() + kInterval;
  for (ImportObserver* o : next_) o->TableStarted(table);
}

void ProgressObserver::RowRead(int line, const CString (&texts)[4],
                               std::u16string_view nameAsWritten) {
  if (line % kRowsBetweenLooks == 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_tell_) {
      tell_(sheet_, line);
      next_tell_ = now + kInterval;
    }
  }
  for (ImportObserver* o : next_) o->RowRead(line, texts, nameAsWritten);
}

}  // namespace web
