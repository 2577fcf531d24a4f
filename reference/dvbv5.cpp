// dvbv5 scan and channel files (dtv-scan-tables, dvbv5-scan):
//   # Astra 19.2E
//   [CHANNEL]
//       DELIVERY_SYSTEM = DVBS2
//       FREQUENCY = 11778000
//       POLARIZATION = VERTICAL
//       SYMBOL_RATE = 27500000
// FREQUENCY in kHz for satellites (Hz and MHz are told by their size),
// SYMBOL_RATE in symbols per second. A channel file repeats a TP for each of
// its services; it is kept once. Sections of other delivery systems (cable,
// terrestrial) are passed over. A section with a missing or unreadable
// value is skipped and told; a line that is none of the file's forms ends
// the reading.
#include <unordered_set>

#include "reference/list_formats.h"
#include "reference/list_values.h"
#include "reference/longitude.h"
#include "workbook/ascii.h"

namespace reference::detail {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii::ToUpper(c);
  return upper;
}

[[noreturn]] void Fail(int line, const std::string& why) {
  throw ListError("line " + std::to_string(line) + ": " + why);
}

// A setting's value and its line.
struct Setting {
  std::string value;
  int line = 0;
};

struct Section {
  int line = 0;
  std::optional<Setting> system, frequency, polarization, symbolRate;
};

// "DVBS2", also written "DVB-S2".
std::optional<DeliverySystem> SatelliteSystem(const std::optional<Setting>& setting) {
  std::string system = setting ? Upper(setting->value) : "DVBS";
  std::erase(system, '-');
  if (system == "DVBS") return DeliverySystem::DvbS;
  if (system == "DVBS2") return DeliverySystem::DvbS2;
  if (system == "TURBO") return DeliverySystem::Turbo;
  if (system == "ISDBS") return DeliverySystem::IsdbS;
  return std::nullopt;
}

std::optional<Polarisation> PolarisationOf(const std::string& text) {
  const std::string upper = Upper(text);
  if (upper == "HORIZONTAL" || upper == "H") return Polarisation::H;
  if (upper == "VERTICAL" || upper == "V") return Polarisation::V;
  if (upper == "LEFT" || upper == "L") return Polarisation::L;
  if (upper == "RIGHT" || upper == "R") return Polarisation::R;
  return std::nullopt;
}

// Why a section has no TP, and the line that says so.
struct Flaw {
  int line = 0;
  std::string why;
};

// The TP of a satellite section, or its flaw.
std::optional<ListTp> TpOf(const Section& section, DeliverySystem system, Flaw* flaw) {
  ListTp tp;
  tp.line = section.line;
  tp.system = system;
  const auto missing = [&](const char* key) {
    *flaw = {section.line, std::string("the section has no ") + key};
    return std::nullopt;
  };
  const auto wrong = [&](const Setting& setting, std::string why) {
    *flaw = {setting.line, std::move(why)};
    return std::nullopt;
  };
  if (!section.frequency) return missing("FREQUENCY");
  const ListValue frequency = ReadFrequency("FREQUENCY = ", section.frequency->value);
  if (!frequency.value) return wrong(*section.frequency, frequency.why);
  tp.frequencyKhz = *frequency.value;
  if (!section.symbolRate) return missing("SYMBOL_RATE");
  const ListValue rate = ReadSymbolRate("SYMBOL_RATE = ", section.symbolRate->value);
  if (!rate.value) return wrong(*section.symbolRate, rate.why);
  tp.symbolRate = *rate.value;
  if (!section.polarization) return missing("POLARIZATION");
  const auto polarisation = PolarisationOf(section.polarization->value);
  if (!polarisation) {
    return wrong(*section.polarization, "POLARIZATION = " + Shown(section.polarization->value) +
                                            " is none of HORIZONTAL, VERTICAL, LEFT and RIGHT");
  }
  tp.polarisation = *polarisation;
  return tp;
}

// Takes each section's TP once, in the file's order.
class SatelliteOfFile {
 public:
  SatelliteOfFile(TpList& list, ListSatellite& satellite) : list_(list), satellite_(satellite) {}
  void Take(const Section& section) {
    const auto system = SatelliteSystem(section.system);
    if (!system) return;
    Flaw flaw;
    const auto tp = TpOf(section, *system, &flaw);
    if (!tp) return list_.Skip(flaw.line, std::move(flaw.why));
    // Frequency (under 2^26 kHz) and polarity above, the rate below.
    const std::uint64_t polarity =
        std::string_view("HVLR").find(static_cast<char>(tp->polarisation));
    const std::uint64_t key =
        (std::uint64_t{tp->frequencyKhz} * 4 + polarity) << 32 | tp->symbolRate;
    if (seen_.insert(key).second) satellite_.tps.push_back(*tp);
  }

 private:
  TpList& list_;
  ListSatellite& satellite_;
  std::unordered_set<std::uint64_t> seen_;
};

}  // namespace

void ReadDvbv5(std::string_view bytes, std::string_view fileName, TpList& list) {
  ListSatellite satellite;
  satellite.name = std::string(WithoutExtension(fileName));
  satellite.position = SplitPosition(satellite.name).position;
  satellite.namedPosition = satellite.position;
  satellite.line = 1;
  satellite.file = list.file;
  SatelliteOfFile taken(list, satellite);
  std::optional<Section> section;
  int line = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  while (!bytes.empty()) {
    // LF, CR LF and a CR alone (an old Mac's files) each end a line.
    const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    const std::string_view text = ascii::Trim(bytes.substr(0, end));
    const bool crLf = bytes.substr(end, 2) == "\r\n";
    bytes.remove_prefix(std::min(end + (crLf ? 2 : 1), bytes.size()));
    ++line;
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[' && text.back() == ']') {
      if (section) taken.Take(*section);
      section = Section{line, {}, {}, {}, {}};
      continue;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !section) {
      Fail(line, !section && equals != std::string_view::npos
                     ? "a setting before the first [section]"
                     : "neither a satellites.xml list nor a dvbv5 scan file: this line is no "
                       "[section], KEY = VALUE or # comment");
    }
    const std::string key = Upper(ascii::Trim(text.substr(0, equals)));
    Setting setting{std::string(ascii::Trim(text.substr(equals + 1))), line};
    if (key == "DELIVERY_SYSTEM") section->system = std::move(setting);
    if (key == "FREQUENCY") section->frequency = std::move(setting);
    if (key == "POLARIZATION") section->polarization = std::move(setting);
    if (key == "SYMBOL_RATE") section->symbolRate = std::move(setting);
  }
  if (!section) throw ListError("neither a satellites.xml list nor a dvbv5 scan file");
  taken.Take(*section);
  if (satellite.tps.empty() && list.skippedCount == 0)
    throw ListError("a dvbv5 file without a satellite TP (DVB-S or DVB-S2)");
  if (!satellite.tps.empty()) list.satellites.push_back(std::move(satellite));
}

}  // namespace reference::detail
