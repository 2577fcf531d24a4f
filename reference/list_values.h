#pragma once
// The values of a list's TPs, as lists write them, with the reason a value
// is refused named as the list names it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reference {

// The number a list gives, as a frequency in kHz or a rate in symbols per
// second. Lists write frequencies in Hz, kHz or MHz and rates in symbols or
// kilosymbols per second; the size tells which. Nothing when the value is
// outside what satellite TPs use (1 to 40 GHz; 0.1 to 100 MS/s).
std::optional<std::uint32_t> FrequencyKhzOf(std::uint64_t value);
std::optional<std::uint32_t> SymbolRateOf(std::uint64_t value);

// Reads a list's frequency or symbol rate text, or says why not: named as
// the list names it ("the frequency ", "FREQUENCY = "), the text and the
// range.
struct ListValue {
  std::optional<std::uint32_t> value;
  std::string why;  // when there is no value
};
ListValue ReadFrequency(std::string_view named, std::string_view text);
ListValue ReadSymbolRate(std::string_view named, std::string_view text);

// A list's text (a name, a value) for a message: valid UTF-8, cut at a
// character's end past 64 bytes ("...").
std::string Shown(std::string_view text);

// A whole number as lists write it (spaces around, an optional sign, at
// most 15 digits); nothing for any other text.
std::optional<std::int64_t> ReadListNumber(std::string_view text);

}  // namespace reference
