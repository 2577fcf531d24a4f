// zembra-tp new: a workbook in the import's layout, started from published
// TP lists: each chosen satellite with its LNB's local frequencies and the
// list's TPs on the LNB's band, sorted by frequency.
#include <algorithm>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "checks/finding.h"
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
           const std::string& lnbText, const std::string& workbook, std::ostream& out,
           std::ostream& err) {
  if (!EndsInXlsx(workbook)) {
    err << "zembra-tp: new writes .xlsx workbooks; '" << platform::Printable(workbook)
        << "' does not end in .xlsx\n";
    return kUsageError;
  }
  const auto lnb = reference::ReadLnb(lnbText);
  if (!lnb) {
    err << "zembra-tp: --lnb takes universal, c-band or two local frequencies in MHz, "
           "LO1,LO2, each within "
        << rules::kSatelliteLocalFre1.low << ".." << rules::kSatelliteLocalFre1.high << "; not '"
        << platform::Printable(lnbText) << "'\n";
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
  std::size_t tpRows = 0;
  std::ostringstream said;  // a line per satellite, once the workbook is written
  for (const std::string& text : satellites) {
    const auto position = reference::ReadLongitude(platform::WideFromNarrow(text));
    if (!position) {
      err << "zembra-tp: --sat '" << platform::Printable(text)
          << "' is no longitude (write it as 19.2E or 30W)\n";
      return kUsageError;
    }
    if (std::find(done.begin(), done.end(), *position) != done.end()) continue;
    done.push_back(*position);
    const auto chosen = reference::ChooseSatellite(listed, *position, *lnb);
    if (!chosen) {
      err << "zembra-tp: no satellite of the lists is at "
          << reference::LongitudeText(*position)
          << Narrow(reference::NearestText(listed, *position)) << '\n';
      return kUsageError;
    }
    rows.push_back({{rules::SatelliteNameText(chosen->name)},
                    {reference::LongitudeText(*position)},
                    {{}, lnb->lo1},
                    {{}, lnb->lo2}});
    for (const reference::ChosenTp& tp : chosen->tps)
      rows.push_back({{}, {{}, tp.mhz}, {{}, tp.kiloSymbols}, {std::string(1, tp.polarity)}});
    tpRows += chosen->tps.size();
    said << reference::LongitudeText(*position) << " '" << Narrow(chosen->name)
         << "': " << checks::Plural(chosen->tps.size(), "TP") << " on the LNB's band";
    if (chosen->outOfRange != 0)
      said << " (" << chosen->outOfRange << " more outside the receiver's ranges)";
    if (chosen->tps.empty() && chosen->offBand != 0)
      said << "; the lists' " << checks::Plural(chosen->offBand, "TP") << " there need another --lnb";
    if (chosen->tps.size() > static_cast<std::size_t>(rules::kMaxTpsPerSatellite)) {
      said << "; the import keeps the first " << rules::kMaxTpsPerSatellite
           << ": delete the rows of the TPs you do not watch";
    }
    said << '\n';
  }
  if (const int status = WriteXlsx(workbook, "Channels", rows, err); status != kOk) return status;
  std::ostream& summary = os::IsStandardOutput(platform::NativePath(workbook)) ? err : out;
  summary << said.str();
  summary << "Wrote " << platform::Printable(workbook) << ": "
          << checks::Plural(done.size(), "satellite") << ", " << checks::Plural(tpRows, "TP row") << '\n';
  return kOk;
}

}  // namespace zembra_cli
