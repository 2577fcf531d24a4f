// zembra-tp new: a workbook in the import's layout, started from published
// TP lists: each chosen satellite with its LNB's local frequencies and the
// list's TPs on the LNB's band, sorted by frequency.
#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "checks/finding.h"
#include "checks/name_code_page.h"
#include "cli/commands.h"
#include "cli/list_reading.h"
#include "cli/xlsx_output.h"
#include "os/output_file.h"
#include "platform/codepage.h"
#include "reference/list_search.h"
#include "reference/longitude.h"
#include "reference/workbook_start.h"
#include "rules/channel_rules.h"

namespace zembra_cli {

int RunNew(const std::vector<std::string>& lists, const std::vector<std::string>& satellites,
           const std::optional<std::string>& lnbText, const std::string& workbook,
           std::ostream& out, std::ostream& err) {
  if (!EndsInXlsx(workbook)) {
    err << "zembra-tp: new writes .xlsx workbooks; '" << platform::Printable(workbook)
        << "' does not end in .xlsx\n";
    return kUsageError;
  }
  std::optional<reference::Lnb> lnb;  // none: per satellite, as its TPs need
  if (lnbText && !(lnb = reference::ReadLnb(*lnbText))) {
    err << "zembra-tp: --lnb takes universal, c-band or two local frequencies in MHz, "
           "LO1,LO2, each within "
        << rules::kSatelliteLocalFre1.low << ".." << rules::kSatelliteLocalFre1.high << "; not '"
        << platform::Printable(*lnbText) << "'\n";
    return kUsageError;
  }
  std::vector<reference::TpList> listed;
  if (const std::string* failed = ReadLists(lists, listed, err)) {
    if (reference::ReadLongitude(platform::WideFromNarrow(*failed))) {
      err << "zembra-tp: '" << platform::Printable(*failed)
          << "' is a longitude: give each satellite its own --sat (--sat 19.2E --sat 13E)\n";
    }
    return kUsageError;
  }

  std::vector<XlsxRow> rows = {
      {{rules::kColumns[0]}, {rules::kColumns[1]}, {rules::kColumns[2]}, {rules::kColumns[3]}}};
  std::vector<int> done;
  std::set<std::string> names;  // as the TP file keeps them: each once
  std::size_t satelliteCount = 0, tpRows = 0;
  bool fits = true;
  std::ostringstream said;  // a line per satellite, once the workbook is written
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
      err << "zembra-tp: no satellite of the lists is at " << reference::LongitudeText(*position)
          << Narrow(reference::NearestText(listed, *position)) << '\n';
      return kUsageError;
    }
    if (chosen->tps.empty()) {
      const std::size_t listed = chosen->offBand + chosen->outOfRange;
      err << "zembra-tp: "
          << (listed == 1 ? "the lists' one TP"
                          : "none of the lists' " + std::to_string(listed) + " TPs")
          << " at " << reference::LongitudeText(*position) << " is on the band of "
          << (lnb ? "the LNB " + std::to_string(lnb->lo1) + "/" + std::to_string(lnb->lo2)
                  : std::string("a universal or a C-band LNB"))
          << " within the receiver's ranges; --lnb LO1,LO2 (each " << rules::kSatelliteLocalFre1.low
          << ".." << rules::kSatelliteLocalFre1.high
          << " MHz) names another LNB, where one takes them\n";
      return kUsageError;
    }
    const auto satelliteRows = chosen->Rows(names);
    for (const reference::SatelliteRows& satellite : satelliteRows) {
      rows.push_back({{rules::SatelliteNameText(satellite.name)},
                      {reference::LongitudeText(*position)},
                      {{}, chosen->lnb.lo1},
                      {{}, chosen->lnb.lo2}});
      // Records are admitted one at a time while they fit, as the import does.
      fits = fits && rules::SatelliteFits(satelliteCount, tpRows);
      ++satelliteCount;
      for (const reference::ChosenTp& tp : satellite.tps) {
        rows.push_back({{}, {{}, tp.mhz}, {{}, tp.kiloSymbols}, {std::string(1, tp.polarity)}});
        fits = fits && rules::TpFits(satelliteCount, tpRows);
        ++tpRows;
      }
    }
    said << reference::LongitudeText(*position) << " '" << Narrow(chosen->name)
         << "': " << checks::Plural(chosen->tps.size(), "TP") << " on the band of the LNB "
         << chosen->lnb.lo1 << "/" << chosen->lnb.lo2;
    if (const auto lost =
            checks::CodePageLoss(platform::Utf16FromUtf8(rules::SatelliteNameText(chosen->name)))) {
      said << " (the code page " << platform::NarrowCharset() << " of this system cannot hold "
           << *lost << " of the name: the TP file gets '" << Narrow(chosen->name) << "')";
    }
    if (chosen->outOfRange != 0)
      said << " (" << chosen->outOfRange << " more outside the receiver's ranges)";
    if (chosen->offBand != 0)
      said << "; "
           << (chosen->offBand == 1 ? "1 more TP" : std::to_string(chosen->offBand) + " more TPs")
           << " of the lists there off that band need another LNB";
    if (satelliteRows.size() > 1) {
      said << "; in " << satelliteRows.size() << " satellite rows of at most "
           << rules::kMaxTpsPerSatellite << " TPs, as the TP file keeps them";
    }
    said << '\n';
  }
  if (!fits) {
    said << "A TP file takes records while its " << rules::kRecordArea
         << " record bytes are not nearly full, so not all of these rows ("
         << rules::RecordBytes(satelliteCount, tpRows)
         << " bytes) reach it: delete the rows of the TPs you do not watch before you build\n";
  }
  if (const int status = WriteXlsx(workbook, "Channels", rows, err); status != kOk) return status;
  std::ostream& summary = os::IsStandardOutput(platform::NativePath(workbook)) ? err : out;
  summary << said.str();
  summary << "Wrote " << platform::Printable(workbook) << ": "
          << checks::Plural(satelliteCount, "satellite row") << ", "
          << checks::Plural(tpRows, "TP row") << '\n';
  return kOk;
}

}  // namespace zembra_cli
