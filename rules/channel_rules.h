#pragma once
// The channel rules, once: the four columns of a satellite table, how a row
// is told a satellite or a TP or skipped, how a cell text becomes a number,
// every value range with its report message, the 20-TP limit and the
// capacity of the image's record area. The reader, the checks and the TP
// file decoder all read them here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

// The four columns, in the order tables are selected and rows are read.
enum Column : int { kName = 0, kFre = 1, kSymbolRate = 2, kPolar = 3 };
inline constexpr int kColumnCount = 4;
inline constexpr const char* kColumns[kColumnCount] = {"ProgName(SateName)", "Fre(Longitude)",
                                                       "SymbolRate(LocalFre1)", "Polar(LocalFre2)"};

// Whether a header names the column: white space around it and ASCII
// letter case aside.
bool MatchesColumn(std::string_view header, Column column);

// White space as rows are trimmed: space, tab, LF, VT, FF, CR.
std::string_view Trim(std::string_view text);

// A row with an empty value text is skipped (warnings only); the name may be
// empty.
bool IsSkippedRow(const std::string_view (&texts)[kColumnCount]);
// A row that is not skipped is a satellite when its name text holds "#".
bool IsSatelliteRow(std::string_view nameText);
// The satellite's name: the text after the first "#".
std::string_view SatelliteName(std::string_view nameText);
// The name cell's text that gives a satellite this name.
std::string SatelliteNameText(std::string_view name);

// A text read as C's strtol reads base 10 (white space, a sign, digits up to
// the first other byte; none gives 0), clamped to the signed 32-bit range.
std::int32_t ReadNumber(std::string_view text);

// Everything a row can break, each with its report message.
enum class Rule {
  EmptyValue,            // a value text is empty: warning, the row is skipped
  SatelliteLocalFre1,    // out of range: the row fails
  SatelliteLocalFre2,    //
  TpFrequency,           //
  TpPolarity,            // not H or V
  TpSymbolRate,          //
  TpLimit,               // a TP past the 20th of its satellite: dropped
  SatelliteNoRoom,       // the satellite capacity test: the rest of the table is skipped
  TpNoRoom,              // the TP capacity test: the rest of the table is skipped
  TpOfRefusedSatellite,  // a TP whose satellite did not fit: dropped
};

// A range that a number must be within, bounds included.
struct ValueRange {
  Rule rule;
  Column column;
  std::int32_t low, high;
  const char* what;  // "local frequency 1", for the checks' messages
  bool Holds(std::int32_t value) const { return value >= low && value <= high; }
};
inline constexpr ValueRange kSatelliteLocalFre1{Rule::SatelliteLocalFre1, kSymbolRate, 5000, 11300,
                                                "local frequency 1"};
inline constexpr ValueRange kSatelliteLocalFre2{Rule::SatelliteLocalFre2, kPolar, 5000, 11300,
                                                "local frequency 2"};
inline constexpr ValueRange kTpFrequency{Rule::TpFrequency, kFre, 1200, 14500, "frequency"};
inline constexpr ValueRange kTpSymbolRate{Rule::TpSymbolRate, kSymbolRate, 1, 45000, "symbol rate"};

// The range a rule checks; null for the rules that are no range.
const ValueRange* RangeOf(Rule rule);

// The polarity a text gives: 0 for "H", 1 for "V" (ASCII case ignored);
// nothing for any other text.
std::optional<std::uint8_t> ReadPolarity(std::string_view text);

// The report message of a rule, a format with "%d" for the line. The empty
// value warning has one per column (the name column has none).
const char* MessageOf(Rule rule, Column column = kName);
// True for the rules whose entries are warnings, not errors.
bool IsWarning(Rule rule);

// TPs one satellite holds.
inline constexpr int kMaxTpsPerSatellite = 20;

// Bytes of the narrow code page a satellite's name keeps in its record.
inline constexpr std::size_t kSatelliteNameBytes = 12;
// The longest start of a name, in whole characters, whose narrow form fits
// those bytes (or fewer): the name to write so that the record keeps all of
// it.
std::u16string NameThatFits(std::u16string_view name, std::size_t bytes = kSatelliteNameBytes);

// The intermediate frequencies a tuner takes, in MHz.
inline constexpr int kLowestIf = 950;
inline constexpr int kHighestIf = 2150;
inline constexpr bool TunerTakes(int intermediate) {
  return intermediate >= kLowestIf && intermediate <= kHighestIf;
}
// With two different local oscillators, the higher one serves from here up
// (the universal LNB's switch).
inline constexpr int kHighBandStart = 11700;

// The local oscillator that serves a frequency, and the IF the tuner sees.
struct Tuning {
  int lo;
  int intermediate;
};
Tuning TuningOf(int localFre1, int localFre2, int frequency);

// The frequencies the tuner can take behind a satellite's local frequencies
// (those TuningOf gives an IF within kLowestIf..kHighestIf), as ranges in
// MHz, bounds included, from the lowest up and apart from each other.
struct FrequencyRange {
  int low, high;
};
std::vector<FrequencyRange> TunableRanges(int localFre1, int localFre2);

// The LNBs operators name, by their local frequencies and the band of TPs
// they take, in MHz.
struct LnbBand {
  std::int32_t lo1, lo2, low, high;
};
inline constexpr LnbBand kUniversalLnb{9750, 10600, 10700, 12750};
inline constexpr LnbBand kCBandLnb{5150, 5150, 3400, 4200};

// The records and the image around them: the record area after the 32-byte
// header holds 2016 bytes; a record is admitted only while the bytes already
// taken plus a reserve stay below 2000, so the image never overflows.
inline constexpr std::size_t kSatelliteRecordBytes = 18;
inline constexpr std::size_t kTpRecordBytes = 4;
inline constexpr std::size_t kRecordArea = 2016;
inline constexpr std::size_t RecordBytes(std::size_t satellites, std::size_t tps) {
  return kSatelliteRecordBytes * satellites + kTpRecordBytes * tps;
}
// Whether one more satellite, or one more TP, fits after the records so far.
inline constexpr bool SatelliteFits(std::size_t satellites, std::size_t tps) {
  return RecordBytes(satellites, tps) + 38 < 2000;
}
inline constexpr bool TpFits(std::size_t satellites, std::size_t tps) {
  return RecordBytes(satellites, tps) + 20 < 2000;
}

}  // namespace rules
