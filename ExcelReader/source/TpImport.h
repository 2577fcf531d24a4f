#pragma once
// One import of a workbook, as both front ends run it: today's report is
// started afresh, the workbook is read, and on a good verdict the flash info
// image is rebuilt.
#include <cstdint>
#include <vector>

#include "ExcelReader/source/ImportObserver.h"
#include "image/Buffer.h"
#include "platform/strings.h"
#include "rules/channel_rules.h"

struct ReportedEntry {
  std::int32_t level;
  CString message;
};

struct ImportOutcome {
  bool good = false;        // the reader's verdict
  bool imageBuilt = false;  // image holds the new 2048 bytes
  std::size_t satellites = 0;
  std::size_t tps = 0;
  // The first entries this import wrote into the report (at most
  // kEntriesKept, so a sheet of a million empty rows costs no memory), and
  // how many it wrote in all.
  static constexpr std::size_t kEntriesKept = 1000;
  std::vector<ReportedEntry> entries;
  std::size_t entryCount = 0;
  CString reportPath;
  // Why entries did not reach the report (full disk, a pipe at its path);
  // empty when the report holds them all.
  std::string reportFailure;

  // Whether the day's report holds this import's entries (an import with
  // none leaves no report).
  bool reportWritten() const { return entryCount > 0 && reportFailure.empty(); }

  // A good import that found no table with the four columns.
  bool noSatellite() const { return good && satellites == 0; }
  std::size_t recordBytes() const { return rules::RecordBytes(satellites, tps); }
};

// Runs the import of the workbook at path. The image is replaced only when
// the import is good; otherwise it keeps what it held. An observer, when
// given, follows the read and hears every entry.
ImportOutcome ImportWorkbook(const CString& path, CBuffer& image,
                             ImportObserver* observer = nullptr);
