/*
 * Holds the channel rules as stateless functions. Cell texts are trimmed and matched to the four
 * column headers, and each row is classed as skipped, satellite or TP. Numbers are read in the
 * manner of strtol and clamped. Each Rule is mapped to its range and report message, and satellite
 * names are cut to whole characters that fit the record. TuningOf picks the local oscillator and
 * IF for one frequency, and TunableRanges gives the same IF test as merged frequency ranges, so
 * the two must agree.
 */
#include "rules/channel_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/codepage.h"
#include "workbook/ascii.h"

namespace rules {

std::string_view Trim(std::string_view text) { return ascii::Trim(text); }

bool MatchesColumn(std::string_view header, Column column) {
  // column indexes kColumns directly, so it must be one of the four enumerators.
  return ascii::EqualsNoCase(Trim(header), kColumns[column]);
}

bool IsSkippedRow(const std::string_view (&texts)[kColumnCount]) {
  // The name column is not tested, so a row with an empty name but all three values is read as a
  // TP.
  return texts[kFre].empty() || texts[kSymbolRate].empty() || texts[kPolar].empty();
}

bool IsSatelliteRow(std::string_view nameText) {
  // Any '#' counts, not only a leading one: "Sat #1" is a satellite too, and SatelliteName gives
  // "1" for it.
  return nameText.find('#') != std::string_view::npos;
}

std::string_view SatelliteName(std::string_view nameText) {
  const std::size_t mark = nameText.find('#');
  // Only the first '#' splits: "#A#B" gives "A#B".
  return mark == std::string_view::npos ? std::string_view() : nameText.substr(mark + 1);
}

std::string SatelliteNameText(std::string_view name) { return "#" + std::string(name); }

std::int32_t ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && ascii::IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The value saturates one past INT32_MAX, so any run of digits stays far inside int64, and
  // "-2147483648" still reaches INT32_MIN exactly. For example, "99999999999" stops at 2147483648
  // and is clamped to 2147483647; with a '-' it gives -2147483648.
  constexpr std::int64_t kBeyond = std::int64_t{INT32_MAX} + 1;  // clamped below
  std::int64_t value = 0;
  // Reading stops at the first non-digit: " 12.5E" gives 12, and "abc" or "-" gives 0.
  for (; i < text.size() && ascii::IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kBeyond) value = kBeyond;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

const ValueRange* RangeOf(Rule rule) {
  switch (rule) {
    case Rule::SatelliteLocalFre1:
      return &kSatelliteLocalFre1;
    case Rule::SatelliteLocalFre2:
      return &kSatelliteLocalFre2;
    case Rule::TpFrequency:
      return &kTpFrequency;
    case Rule::TpSymbolRate:
      return &kTpSymbolRate;
    // EmptyValue, TpPolarity, TpLimit and the two no-room rules, plus TpOfRefusedSatellite, have
    // no range.
    default:
      return nullptr;
  }
}

std::optional<std::uint8_t> ReadPolarity(std::string_view text) {
  // The text is not trimmed here, so " H" gives nothing.
  if (ascii::EqualsNoCase(text, "H")) return 0;
  if (ascii::EqualsNoCase(text, "V")) return 1;
  return std::nullopt;
}

const char* MessageOf(Rule rule, Column column) {
  switch (rule) {
    case Rule::EmptyValue:
      // Any column other than kFre and kSymbolRate, kName included, gets the Polar message.
      return column == kFre          ? "line[%d] \"Fre(Longitude)\" Has invalid Data"
             : column == kSymbolRate ? "line[%d] \"SymbolRate(LocalFre1)\" Has invalid Data"
                                     : "line[%d] \"Polar(LocalFre2)\" Has invalid Data";
    case Rule::SatelliteLocalFre1:
    case Rule::TpSymbolRate:
      return "line[%d] SymbolRate(LocalFre1) is valid";
    case Rule::SatelliteLocalFre2:
    case Rule::TpPolarity:
      return "line[%d] Polar(LocalFre2) is valid";
    case Rule::TpFrequency:
      return "line[%d] Fre(Longitude) is valid";
    case Rule::TpLimit:
      return "line[%d] TP is out of range";
    case Rule::SatelliteNoRoom:
    case Rule::TpOfRefusedSatellite:
      return "line[%d] Data is out of range";
    case Rule::TpNoRoom:
      return "line[%d] ALL Data is out of range";
  }
  return "";
}

bool IsWarning(Rule rule) { return rule == Rule::EmptyValue; }

std::u16string NameThatFits(std::u16string_view name, std::size_t bytes) {
  // taken counts the narrow bytes of the characters kept so far; end counts the UTF-16 units kept.
  std::size_t taken = 0, end = 0;
  while (end < name.size()) {
    // A high surrogate followed by a low one is converted and counted as one character, so a pair
    // is never split in two.
    const bool pair = end + 1 < name.size() && name[end] >= 0xD800 && name[end] < 0xDC00 &&
                      name[end + 1] >= 0xDC00 && name[end + 1] < 0xE000;
    const std::size_t units = pair ? 2 : 1;
    taken += platform::NarrowFromWide(name.substr(end, units)).size();
    // The first character that would pass the limit ends the name; no later, shorter character is
    // tried. For example, with 12 bytes and thirteen one-byte characters, the first twelve are
    // kept.
    if (taken > bytes) break;
    end += units;
  }
  return std::u16string(name.substr(0, end));
}

Tuning TuningOf(int localFre1, int localFre2, int frequency) {
  int lo = localFre1;
  // Equal local frequencies are a single-oscillator LNB, used for every frequency.
  if (localFre1 != localFre2) {
    // For example, with 9750/10600, a frequency of 11900 (at or above 11700) takes 10600 and gives
    // IF 1300, while 11000 takes 9750 and gives IF 1250.
    lo = frequency >= kHighBandStart ? std::max(localFre1, localFre2)
                                     : std::min(localFre1, localFre2);
  }
  // abs covers an oscillator above the signal, as in C band: 5150 with 3700 gives IF 1450.
  return {lo, std::abs(frequency - lo)};
}

std::vector<FrequencyRange> TunableRanges(int localFre1, int localFre2) {
  // Each local frequency takes the bands an IF away below and above it; with
  // two, the lower serves below the switch and the higher from it up.
  const int low = std::min(localFre1, localFre2), high = std::max(localFre1, localFre2);
  const bool switched = low != high;
  std::vector<FrequencyRange> ranges;
  // In 64 bits: a local frequency at the end of int's range stays in it.
  auto add = [&](std::int64_t lo, std::int64_t from, std::int64_t to) {
    // Each oscillator gives two bands, lo-2150..lo-950 and lo+950..lo+2150. For example, lo 9750
    // gives 7600..8800 and 10700..11900.
    for (const std::int64_t offset : {-kHighestIf, kLowestIf}) {
      const std::int64_t bandLow = std::max(lo + offset, from);
      const std::int64_t bandHigh = std::min(lo + offset + (kHighestIf - kLowestIf), to);
      if (bandLow <= bandHigh)
        ranges.push_back({static_cast<int>(bandLow), static_cast<int>(bandHigh)});
    }
  };
  const int below = std::numeric_limits<int>::min(), above = std::numeric_limits<int>::max();
  // With one oscillator its bands are unbounded above; with two, the lower one is clipped below
  // 11700 and the higher one starts there, and a band that clipping empties is dropped.
  add(low, below, switched ? kHighBandStart - 1 : above);
  if (switched) add(high, kHighBandStart, above);
  std::sort(ranges.begin(), ranges.end(),
            [](const FrequencyRange& a, const FrequencyRange& b) { return a.low < b.low; });
  // Ranges that touch or overlap are one.
  std::vector<FrequencyRange> merged;
  for (const FrequencyRange& range : ranges) {
    // The int64 keeps high + 1 from overflowing at INT_MAX. For example, 9750/10600 gives
    // 7600..8800, 10700..11699 and 11700..12750; the last two touch and merge into 10700..12750.
    if (!merged.empty() && range.low <= std::int64_t{merged.back().high} + 1) {
      merged.back().high = std::max(merged.back().high, range.high);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

}  // namespace rules
