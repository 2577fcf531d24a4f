#pragma once
// What an import shows of itself as it goes, for tools that look over its
// shoulder (zembra-tp check). The reader calls these in reading order; it
// neither waits for nor uses anything the observer does.
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/FlashRecords.h"
#include "platform/strings.h"
#include "rules/channel_rules.h"

// How one row ended: exactly one of these per row read.
enum class RowEnd {
  Satellite,           // accepted as a satellite
  Tp,                  // accepted as a TP
  Skipped,             // a value text was empty (warnings only)
  Failed,              // a value check failed (the import will fail)
  OverTpLimit,         // a TP past the 20th of its satellite, not stored
  NoRoom,              // refused by a capacity test; the rest of the table is not read
  OfRefusedSatellite,  // a TP whose satellite was refused for capacity
};

// A rule a row broke, as the reader decided it: the rule, the column it
// looked at, the row's line, the text found there (trimmed) and the number
// it made of it (0 for the rules that read no number). Its report entry is
// written alongside.
struct BrokenRule {
  rules::Rule rule;
  rules::Column column;
  int line;
  CString found;
  std::int32_t made;
};

class ImportObserver {
 public:
  virtual ~ImportObserver() = default;
  // A table of the workbook, its column names, and whether it is read.
  virtual void TableListed(const CString& /*table*/, const CStringArray& /*columns*/,
                           bool /*selected*/) {}
  virtual void TableStarted(const CString& /*table*/) {}
  // A row about to be processed: its line and four trimmed texts, and the
  // name cell's text as the workbook holds it (UTF-16; empty when the cell
  // holds no text), before the narrow code page took it. The report entries
  // that follow, up to RowEnded, are this row's.
  virtual void RowRead(int /*line*/, const CString (&/*texts*/)[4],
                       std::u16string_view /*nameAsWritten*/) {}
  // Every rule the row breaks, in the order of its report entries.
  virtual void RuleBroken(const BrokenRule& /*broken*/) {}
  virtual void RowEnded(RowEnd /*end*/) {}
  // The table is done; stoppedEarly when a capacity test ended it.
  virtual void TableEnded(bool /*stoppedEarly*/) {}
  // Every report entry of the import, as written (a row's entries are told
  // as RuleBroken too).
  virtual void Entry(std::int32_t /*level*/, const CString& /*message*/) {}
  // The end of the import, with its verdict and the records it made.
  virtual void ImportEnded(bool /*good*/, const std::vector<SatelliteInfo*>& /*satellites*/,
                           const std::vector<TpInfo*>& /*tps*/) {}
};
