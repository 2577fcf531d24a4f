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
// terrestrial) are passed over.
#include <algorithm>
#include <tuple>

#include "platform/codepage.h"
#include "reference/list_formats.h"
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

struct Section {
  int line = 0;
  std::optional<std::string> system, frequency, polarization, symbolRate;
};

bool IsSatelliteSystem(const std::string& system) {
  return system == "DVBS" || system == "DVBS2" || system == "TURBO" || system == "ISDBS";
}

std::uint64_t Number(const Section& section, const std::optional<std::string>& text,
                     const char* key) {
  if (!text) Fail(section.line, std::string("the section has no ") + key);
  const auto value = ReadWholeNumber(*text);
  if (!value || *value < 0)
    Fail(section.line, std::string(key) + " = " + *text + " is no whole number");
  return static_cast<std::uint64_t>(*value);
}

// The TP of a section, or nothing for another delivery system.
std::optional<ListTp> TpOf(const Section& section) {
  const std::string system = section.system ? Upper(*section.system) : "DVBS";
  if (!IsSatelliteSystem(system)) return std::nullopt;
  ListTp tp;
  tp.line = section.line;
  tp.system = system == "DVBS2" ? "DVB-S2" : system == "DVBS" ? "DVB-S" : system;
  const std::uint64_t frequency = Number(section, section.frequency, "FREQUENCY");
  const auto khz = FrequencyKhzOf(frequency);
  if (!khz) Fail(section.line, NoFrequency("FREQUENCY = ", frequency));
  tp.frequencyKhz = *khz;
  const std::uint64_t symbolRate = Number(section, section.symbolRate, "SYMBOL_RATE");
  const auto rate = SymbolRateOf(symbolRate);
  if (!rate) Fail(section.line, NoSymbolRate("SYMBOL_RATE = ", symbolRate));
  tp.symbolRate = *rate;
  if (!section.polarization) Fail(section.line, "the section has no POLARIZATION");
  const std::string polarization = Upper(*section.polarization);
  if (polarization == "HORIZONTAL" || polarization == "H") {
    tp.polarisation = Polarisation::H;
  } else if (polarization == "VERTICAL" || polarization == "V") {
    tp.polarisation = Polarisation::V;
  } else if (polarization == "LEFT" || polarization == "L") {
    tp.polarisation = Polarisation::L;
  } else if (polarization == "RIGHT" || polarization == "R") {
    tp.polarisation = Polarisation::R;
  } else {
    Fail(section.line, "POLARIZATION = " + *section.polarization +
                           " is none of HORIZONTAL, VERTICAL, LEFT and RIGHT");
  }
  return tp;
}

// "Astra-19.2E" is at 19.2E: the last part of the name that reads as a
// longitude with its letter.
std::optional<int> PositionIn(const std::string& stem) {
  std::optional<int> position;
  std::size_t start = 0;
  while (start <= stem.size()) {
    const std::size_t end = std::min(stem.find_first_of("-_ ", start), stem.size());
    const std::string_view part = std::string_view(stem).substr(start, end - start);
    const bool lettered = part.find_first_of("EeWw") != std::string_view::npos;
    if (lettered) {
      if (const auto read = ReadLongitude(platform::Utf16FromUtf8(part))) position = read;
    }
    start = end + 1;
  }
  return position;
}

}  // namespace

std::vector<ListSatellite> ReadDvbv5(const std::string& bytes, const std::string& fileStem) {
  ListSatellite satellite;
  satellite.name = fileStem;
  satellite.position = PositionIn(fileStem);
  satellite.line = 1;
  std::vector<Section> sections;
  int line = 0;
  std::size_t at = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  while (at < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string_view text = ascii::Trim(std::string_view(bytes).substr(at, end - at));
    at = end + 1;
    ++line;
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[' && text.back() == ']') {
      sections.push_back(Section{line, {}, {}, {}, {}});
      continue;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || sections.empty()) {
      Fail(line, sections.empty() && equals != std::string_view::npos
                     ? "a setting before the first [section]"
                     : "neither a satellites.xml list nor a dvbv5 scan file: this line is no "
                       "[section], KEY = VALUE or # comment");
    }
    const std::string key = Upper(ascii::Trim(text.substr(0, equals)));
    const std::string value(ascii::Trim(text.substr(equals + 1)));
    Section& section = sections.back();
    if (key == "DELIVERY_SYSTEM") section.system = value;
    if (key == "FREQUENCY") section.frequency = value;
    if (key == "POLARIZATION") section.polarization = value;
    if (key == "SYMBOL_RATE") section.symbolRate = value;
  }
  for (const Section& section : sections) {
    const auto tp = TpOf(section);
    if (!tp) continue;
    const auto same = [&tp](const ListTp& other) {
      return std::tie(other.frequencyKhz, other.polarisation, other.symbolRate) ==
             std::tie(tp->frequencyKhz, tp->polarisation, tp->symbolRate);
    };
    if (std::none_of(satellite.tps.begin(), satellite.tps.end(), same))
      satellite.tps.push_back(*tp);
  }
  if (satellite.tps.empty()) {
    throw ListError(sections.empty() ? "neither a satellites.xml list nor a dvbv5 scan file"
                                     : "a dvbv5 file without a satellite TP (DVB-S or DVB-S2)");
  }
  return {satellite};
}

}  // namespace reference::detail
