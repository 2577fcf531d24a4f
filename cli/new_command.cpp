// zembra-tp new: a workbook in the import's layout, started from published
// TP lists: each chosen satellite with its LNB's local frequencies and the
// list's TPs on the LNB's band, sorted by frequency.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "checks/record_checks.h"
#include "cli/commands.h"
#include "cli/xlsx_output.h"
#include "os/output_file.h"
#include "platform/codepage.h"
#include "reference/longitude.h"
#include "reference/tp_list.h"
#include "rules/channel_rules.h"
#include "workbook/ascii.h"

namespace zembra_cli {
namespace {

using reference::ListSatellite;

struct Lnb {
  int lo1, lo2;
  int low = 0, high = 0;  // the band in MHz; 0 when the tuner's range decides
  bool Takes(int mhz) const {
    if (high != 0) return mhz >= low && mhz <= high;
    const int intermediate = checks::TuningOf(lo1, lo2, mhz).intermediate;
    return intermediate >= checks::kLowestIf && intermediate <= checks::kHighestIf;
  }
};

std::optional<Lnb> ReadLnb(const std::string& text) {
  if (ascii::EqualsNoCase(text, "universal")) return Lnb{9750, 10600, 10700, 12750};
  if (ascii::EqualsNoCase(text, "c-band")) return Lnb{5150, 5150, 3400, 4200};
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto lo1 = reference::ReadWholeNumber(std::string_view(text).substr(0, comma));
  const auto lo2 = reference::ReadWholeNumber(std::string_view(text).substr(comma + 1));
  if (!lo1 || !lo2 || !rules::kSatelliteLocalFre1.Holds(static_cast<std::int32_t>(*lo1)) ||
      !rules::kSatelliteLocalFre2.Holds(static_cast<std::int32_t>(*lo2)))
    return std::nullopt;
  return Lnb{static_cast<int>(*lo1), static_cast<int>(*lo2)};
}

// A satellite's name for the workbook: the list's without the position it
// starts with ("19.2E Astra 1KR" gives "Astra 1KR"), cut to the 12 bytes the
// TP file keeps, at a character's end.
std::string ShortName(const std::string& listName) {
  std::string name = listName;
  const std::size_t space = name.find(' ');
  const std::string first = name.substr(0, space);
  if (space != std::string::npos && first.find_first_of("EeWw") != std::string::npos &&
      reference::ReadLongitude(platform::Utf16FromUtf8(first)))
    name.erase(0, space + 1);
  if (name.size() > 12) {
    std::size_t cut = 12;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return std::string(ascii::Trim(name));
}

}  // namespace

int RunNew(const std::vector<std::string>& lists, const std::vector<std::string>& satellites,
           const std::string& lnbText, const std::string& workbook, std::ostream& out,
           std::ostream& err) {
  if (!EndsInXlsx(workbook)) {
    err << "zembra-tp: new writes .xlsx workbooks; '" << platform::Printable(workbook)
        << "' does not end in .xlsx\n";
    return kUsageError;
  }
  const auto lnb = ReadLnb(lnbText);
  if (!lnb) {
    err << "zembra-tp: --lnb takes universal, c-band or two local frequencies in MHz, "
           "LO1,LO2, each within "
        << rules::kSatelliteLocalFre1.low << ".." << rules::kSatelliteLocalFre1.high << "; not '"
        << platform::Printable(lnbText) << "'\n";
    return kUsageError;
  }
  std::vector<ListSatellite> listed;
  for (const std::string& list : lists) {
    try {
      for (auto& satellite : reference::ReadTpList(list)) listed.push_back(std::move(satellite));
    } catch (const reference::ListError& e) {
      err << "zembra-tp: cannot use the TP list " << platform::Printable(e.what()) << '\n';
      return kUsageError;
    }
  }

  std::vector<XlsxRow> rows = {
      {{rules::kColumns[0]}, {rules::kColumns[1]}, {rules::kColumns[2]}, {rules::kColumns[3]}}};
  std::vector<int> done;
  std::size_t tpRows = 0;
  std::ostringstream told;  // a line per satellite, once the workbook is written
  for (const std::string& text : satellites) {
    const auto position = reference::ReadLongitude(platform::WideFromNarrow(text));
    if (!position) {
      err << "zembra-tp: --sat '" << platform::Printable(text)
          << "' is no longitude (write it as 19.2E or 30W)\n";
      return kUsageError;
    }
    if (std::find(done.begin(), done.end(), *position) != done.end()) continue;
    done.push_back(*position);
    // Every list's satellites at the position; their TPs on the LNB's band,
    // in the receiver's units, one per frequency and polarity.
    std::string name;
    std::map<std::pair<int, char>, int> tps;  // (MHz, H/V) -> kS/s
    std::size_t outOfRange = 0, offBand = 0;
    for (const ListSatellite& s : listed) {
      if (s.position != position) continue;
      if (name.empty()) name = ShortName(s.name);
      for (const auto& tp : s.tps) {
        const int mhz = static_cast<int>((tp.frequencyKhz + 500) / 1000);
        const int rate = static_cast<int>((tp.symbolRate + 500) / 1000);
        if (!lnb->Takes(mhz)) {
          ++offBand;
          continue;
        }
        if (!rules::kTpFrequency.Holds(mhz) || !rules::kTpSymbolRate.Holds(rate)) {
          ++outOfRange;
          continue;
        }
        tps.emplace(std::pair(mhz, reference::LinearOf(tp.polarisation)), rate);
      }
    }
    if (name.empty() && tps.empty() &&
        std::none_of(listed.begin(), listed.end(),
                     [&](const ListSatellite& s) { return s.position == position; })) {
      err << "zembra-tp: no satellite of the lists is at " << reference::LongitudeText(*position)
          << '\n';
      return kUsageError;
    }
    if (name.empty()) name = reference::LongitudeText(*position);
    rows.push_back({{rules::SatelliteNameText(name)},
                    {reference::LongitudeText(*position)},
                    {{}, lnb->lo1},
                    {{}, lnb->lo2}});
    for (const auto& [key, rate] : tps) {
      rows.push_back({{}, {{}, key.first}, {{}, rate}, {std::string(1, key.second)}});
    }
    tpRows += tps.size();
    told << reference::LongitudeText(*position) << " '"
         << platform::Printable(platform::NarrowFromWide(platform::Utf16FromUtf8(name)))
         << "': " << tps.size() << " TPs on the LNB's band";
    if (outOfRange != 0) told << " (" << outOfRange << " more outside the receiver's ranges)";
    if (tps.empty() && offBand != 0)
      told << "; the lists' " << offBand << " TPs there need another --lnb";
    if (tps.size() > static_cast<std::size_t>(rules::kMaxTpsPerSatellite)) {
      told << "; the import keeps the first " << rules::kMaxTpsPerSatellite
           << ": delete the rows of the TPs you do not watch";
    }
    told << '\n';
  }
  if (const int status = WriteXlsx(workbook, "Channels", rows, err); status != kOk) return status;
  std::ostream& summary = os::IsStandardOutput(platform::NativePath(workbook)) ? err : out;
  summary << told.str();
  summary << "Wrote " << platform::Printable(workbook) << ": " << done.size() << " satellites, "
          << tpRows << " TP rows\n";
  return kOk;
}

}  // namespace zembra_cli
