#pragma once
// Published TP lists, read into one form: the enigma2 satellites.xml that
// community sites keep up to date, and dvbv5 scan files. A workbook is
// checked against them (zembra-tp check --against) or started from them
// (zembra-tp new). A list is only read; nothing is ever written to it.
#include <cstdint>
#include <memory>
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

enum class DeliverySystem : char { Unknown, DvbS, DvbS2, Turbo, IsdbS };
// "DVB-S2"; empty for Unknown.
const char* SystemName(DeliverySystem system);

struct ListTp {
  std::uint32_t frequencyKhz = 0;
  std::uint32_t symbolRate = 0;  // symbols per second
  int line = 0;                  // where the list gives it
  Polarisation polarisation = Polarisation::H;
  DeliverySystem system = DeliverySystem::Unknown;
};

struct ListSatellite {
  std::string name;             // UTF-8
  std::optional<int> position;  // tenths of a degree, east positive
  // The position the name gives ("76.5E C-band Apstar 7"), where lists
  // file a band's entry a tenth or two off its satellite's (766).
  std::optional<int> namedPosition;
  int line = 0;
  std::vector<ListTp> tps;                  // at least one
  std::shared_ptr<const std::string> file;  // the list, as the operator named it
};

// An entry of a list that was left out, and why.
struct SkippedEntry {
  int line = 0;
  std::string reason;
};

// One list as read: its satellites that have a usable TP, and the entries
// left out for a missing, unreadable or out-of-range value.
struct TpList {
  std::shared_ptr<const std::string> file;
  std::vector<ListSatellite> satellites;
  std::vector<SkippedEntry> skipped;  // the first kKeptSkips
  std::size_t skippedCount = 0;       // all of them
  static constexpr std::size_t kKeptSkips = 10;

  void Skip(int line, std::string reason);
};

// A list that cannot be used: not a list, malformed, or without a usable
// TP; what() names the file, the place and the reason.
class ListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lists larger than this are refused unread (the largest published
// satellites.xml is a few MiB).
inline constexpr std::uint64_t kMaxListBytes = 32u << 20;

// Reads a list, telling the format by its content. Throws ListError.
TpList ReadTpList(const std::string& path);
// The same for a list's bytes; path names it in messages and gives a dvbv5
// file's satellite its name and position ("dvb-s/Astra-19.2E").
TpList ReadTpListBytes(std::string bytes, const std::string& path);

}  // namespace reference
