#include "reference/tp_list.h"

#include <filesystem>

#include "platform/codepage.h"
#include "reference/list_formats.h"
#include "workbook/ascii.h"

namespace reference {

char LinearOf(Polarisation polarisation) {
  return polarisation == Polarisation::V || polarisation == Polarisation::R ? 'V' : 'H';
}

std::optional<std::uint32_t> FrequencyKhzOf(std::uint64_t value) {
  const std::uint64_t khz = value >= 100'000'000 ? value / 1000  // Hz
                            : value >= 100'000   ? value         // kHz
                                                 : value * 1000;   // MHz
  if (khz < 1'000'000 || khz > 40'000'000) return std::nullopt;
  return static_cast<std::uint32_t>(khz);
}

std::optional<std::uint32_t> SymbolRateOf(std::uint64_t value) {
  const std::uint64_t rate = value >= 100'000 ? value : value * 1000;  // S/s, or kS/s
  if (rate < 100'000 || rate > 100'000'000) return std::nullopt;
  return static_cast<std::uint32_t>(rate);
}

std::string NoFrequency(std::string_view named, std::uint64_t value) {
  return std::string(named) + std::to_string(value) +
         " is no satellite frequency (1 to 40 GHz, in Hz, kHz or MHz)";
}

std::string NoSymbolRate(std::string_view named, std::uint64_t value) {
  return std::string(named) + std::to_string(value) +
         " is no symbol rate (0.1 to 100 MS/s, in S/s or kS/s)";
}

std::optional<std::int64_t> ReadWholeNumber(std::string_view text) {
  text = ascii::Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (!ascii::IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::vector<ListSatellite> ReadTpList(const std::string& path) {
  const std::filesystem::path native = platform::NativePath(path);
  const std::string shown = "'" + path + "'";
  std::shared_ptr<const os::ByteSource> source;
  try {
    source = os::ByteSource::OpenFile(native);
  } catch (const os::FileError& e) {
    throw ListError(shown + ": " + e.what());
  }
  if (source->size() > kMaxListBytes) {
    throw ListError(shown + ": larger than " + std::to_string(kMaxListBytes >> 20) +
                    " MiB, far more than any TP list");
  }
  std::string bytes(static_cast<std::size_t>(source->size()), '\0');
  std::vector<ListSatellite> satellites;
  try {
    if (!source->ReadExactAt(0, bytes.size(), bytes.data()))
      throw ListError("the file got shorter while it was read");
    // The format by its first character: '<' (after a byte order mark) is XML.
    std::string_view start(bytes);
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    while (!start.empty() && ascii::IsSpace(start.front())) start.remove_prefix(1);
    if (!start.empty() && start.front() == '<') {
      satellites = detail::ReadSatellitesXml(os::ByteSource::FromMemory(std::move(bytes)));
    } else {
      satellites = detail::ReadDvbv5(
          bytes, platform::DisplayUtf8(platform::NarrowFromNative(native.stem())));
    }
  } catch (const ListError& e) {
    throw ListError(shown + ": " + e.what());
  } catch (const os::FileError& e) {
    throw ListError(shown + ": " + e.what());
  }
  for (ListSatellite& satellite : satellites) satellite.file = path;
  return satellites;
}

}  // namespace reference
