#pragma once
// Published TP lists, read into one form: the enigma2 satellites.xml that
// community sites keep up to date, and dvbv5 scan files. A workbook is
// checked against them (zembra-tp check --against) or started from them
// (zembra-tp new). A list is only read; nothing is ever written to it.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

enum class Polarisation : char { H = 'H', V = 'V', L = 'L', R = 'R' };

// The linear polarisation a receiver takes a TP as: it switches its LNB
// the same way for circular left as for horizontal (18 V) and for circular
// right as for vertical (13 V), so a C-band list's L/R is the workbook's
// H/V.
char LinearOf(Polarisation polarisation);

struct ListTp {
  std::uint32_t frequencyKhz = 0;
  Polarisation polarisation = Polarisation::H;
  std::uint32_t symbolRate = 0;  // symbols per second
  std::string system;            // "DVB-S2"; empty when the list does not say
  int line = 0;                  // where the list gives it
};

struct ListSatellite {
  std::string name;             // UTF-8
  std::optional<int> position;  // tenths of a degree, east positive
  std::vector<ListTp> tps;
  std::string file;  // the list, as the operator named it
  int line = 0;
};

// A list that cannot be read, is neither format, or holds a value no TP
// has; what() names the file, the place and the reason.
class ListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lists larger than this are refused unread (the largest published
// satellites.xml is a few MiB).
inline constexpr std::uint64_t kMaxListBytes = 32u << 20;

// Reads a list, telling the format by its content. Throws ListError.
std::vector<ListSatellite> ReadTpList(const std::string& path);

// The number a list gives, as a frequency in kHz or a rate in symbols per
// second. Lists write frequencies in Hz, kHz or MHz and rates in symbols or
// kilosymbols per second; the size tells which. Nothing when the value is
// outside what satellite TPs use (1 to 40 GHz; 0.1 to 100 MS/s).
std::optional<std::uint32_t> FrequencyKhzOf(std::uint64_t value);
std::optional<std::uint32_t> SymbolRateOf(std::uint64_t value);
// Why a list's value is refused: named as the list names it ("the
// frequency ", "FREQUENCY = "), the value, and the ranges above.
std::string NoFrequency(std::string_view named, std::uint64_t value);
std::string NoSymbolRate(std::string_view named, std::uint64_t value);

// A whole number as lists write it (spaces around, an optional sign);
// nothing for any other text.
std::optional<std::int64_t> ReadWholeNumber(std::string_view text);

}  // namespace reference
