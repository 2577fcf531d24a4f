// zembra-tp new: a workbook in the import's layout, started from published
// TP lists: each chosen satellite with its LNB's local frequencies and the
// list's TPs on the LNB's band, sorted by frequency.
#include <algorithm>
#include <set>
#include <string>

#include "cli/commands.h"
#include "cli/list_reading.h"
#include "cli/new_messages.h"
#include "cli/xlsx_output.h"
#include "os/output_file.h"
#include "platform/codepage.h"
#include "reference/list_search.h"
#include "reference/longitude.h"
#include "reference/workbook_start.h"
#include "rules/channel_rules.h"
#include "text/plural.h"

namespace zembra_cli {
namespace {

// The workbook's rows as they grow, satellite by satellite, and whether
// the import would take them all.
struct NewWorkbook {
  std::vector<XlsxRow> rows = {
      {{rules::kColumns[0]}, {rules::kColumns[1]}, {rules::kColumns[2]}, {rules::kColumns[3]}}};
  std::set<std::string> names;  // as the TP file keeps them: each once
  std::size_t satellites = 0, tps = 0;
  bool fits = true;
  std::string said;  // a line per satellite, told once the workbook is written

  void Add(const reference::ChosenSatellite& chosen, int position) {
    const auto satelliteRows = chosen.Rows(names);
    for (const reference::SatelliteRows& satellite : satelliteRows) {
      rows.push_back({{rules::SatelliteNameText(satellite.name)},
                      {reference::LongitudeText(position)},
                      {{}, chosen.lnb.lo1},
                      {{}, chosen.lnb.lo2}});
      // Records are admitted one at a time while they fit, as the import does.
      fits = fits && rules::SatelliteFits(satellites, tps);
      ++satellites;
      for (const reference::ChosenTp& tp : satellite.tps) {
        rows.push_back({{}, {{}, tp.mhz}, {{}, tp.kiloSymbols}, {std::string(1, tp.polarity)}});
        fits = fits && rules::TpFits(satellites, tps);
        ++tps;
      }
    }
    said += ChosenSatelliteText(chosen, position, satelliteRows.size());
  }
};

bool ReadLnbOption(const std::optional<std::string>& text, std::optional<reference::Lnb>& lnb,
                   std::ostream& err) {
  if (!text || (lnb = reference::ReadLnb(*text))) return true;
  err << "zembra-tp: --lnb takes universal, c-band or two local frequencies in MHz, "
         "LO1,LO2, each within "
      << rules::kSatelliteLocalFre1.low << ".." << rules::kSatelliteLocalFre1.high << "; not '"
      << platform::Printable(*text) << "'\n";
  return false;
}

}  // namespace

int RunNew(const std::vector<std::string>& lists, const std::vector<std::string>& satellites,
           const std::optional<std::string>& lnbText, const std::string& workbook,
           std::ostream& out, std::ostream& err) {
  if (!EndsInXlsx(workbook)) {
    err << "zembra-tp: new writes .xlsx workbooks; '" << platform::Printable(workbook)
        << "' does not end in .xlsx\n";
    return kUsageError;
  }
  std::optional<reference::Lnb> lnb;  // none: per satellite, as its TPs need
  if (!ReadLnbOption(lnbText, lnb, err)) return kUsageError;
  std::vector<reference::TpList> listed;
  bool complete = true;  // false when a file of a folder is no list, or is not read
  if (const std::string* failed = ReadLists(lists, listed, err, &complete)) {
    if (reference::ReadLongitude(platform::WideFromNarrow(*failed))) {
      err << "zembra-tp: '" << platform::Printable(*failed)
          << "' is a longitude: give each satellite its own --sat (--sat 19.2E --sat 13E)\n";
    }
    return kUsageError;
  }
  NewWorkbook book;
  std::vector<int> done;
  for (const std::string& text : satellites) {
    const auto position = reference::ReadLongitude(platform::WideFromNarrow(text));
    if (!position) {
      err << "zembra-tp: --sat '" << platform::Printable(text)
          << "' is no longitude (write it as 19.2E or 30W)\n";
      return kUsageError;
    }
    // 180E and 180W are one place.
    if (std::any_of(done.begin(), done.end(),
                    [&](int d) { return reference::Separation(d, *position) == 0; }))
      continue;
    done.push_back(*position);
    const auto chosen = reference::ChooseSatellite(listed, *position, lnb);
    if (!chosen) {
      err << "zembra-tp: no satellite of the lists " << (complete ? "" : "read ") << "is at "
          << reference::LongitudeText(*position)
          << Narrow(reference::NearestText(listed, *position)) << '\n';
      return kUsageError;
    }
    if (chosen->tps.empty()) {
      err << "zembra-tp: " << NoUsableTpText(*chosen, *position, lnb) << '\n';
      return kUsageError;
    }
    book.Add(*chosen, *position);
  }
  if (!book.fits) {
    book.said += "A TP file takes records while its " + std::to_string(rules::kRecordArea) +
                 " record bytes are not nearly full, so not all of these rows (" +
                 std::to_string(rules::RecordBytes(book.satellites, book.tps)) +
                 " bytes) reach it: delete the rows of the TPs you do not watch before you build\n";
  }
  if (const int status = WriteXlsx(workbook, "Channels", book.rows, err); status != kOk)
    return status;
  std::ostream& summary = os::IsStandardOutput(platform::NativePath(workbook)) ? err : out;
  summary << book.said << "Wrote " << platform::Printable(workbook) << ": "
          << text::Plural(book.satellites, "satellite row", "satellite rows") << ", "
          << text::Plural(book.tps, "TP row", "TP rows") << '\n';
  return kOk;
}

}  // namespace zembra_cli
