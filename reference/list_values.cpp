/*
 * Turns a list's text into frequencies and symbol rates. ReadListNumber parses a whole number of
 * bounded length. FrequencyKhzOf and SymbolRateOf pick the unit from the number's size and check
 * its range. Read joins these steps into a ListValue that holds either the value or the reason it
 * was refused. Shown prepares any list text for such messages.
 */
#include "reference/list_values.h"

#include "platform/codepage.h"
#include "workbook/ascii.h"
#include "workbook/text_util.h"

namespace reference {
namespace {

ListValue Read(std::string_view named, std::string_view text,
               std::optional<std::uint32_t> (*convert)(std::uint64_t), const char* range) {
  const auto number = ReadListNumber(text);
  // Negative numbers are refused with the same message as text that is no number.
  if (!number || *number < 0)
    return {std::nullopt, std::string(named) + Shown(text) + " is no whole number"};
  if (const auto value = convert(static_cast<std::uint64_t>(*number))) return {value, {}};
  // The message shows the parsed number, not the text: "+0500" is shown as 500.
  return {std::nullopt, std::string(named) + std::to_string(*number) + " is " + range};
}

}  // namespace

std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 64;
  const bool cut = text.size() > kShown;
  if (cut) {
    std::size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  // Bytes that are no UTF-8 become U+FFFD.
  return platform::Utf8FromUtf16(platform::Utf16FromUtf8(text)) + (cut ? "..." : "");
}

std::optional<std::uint32_t> FrequencyKhzOf(std::uint64_t value) {
  // Worked: 11778000 is below 100000000 and is taken as kHz. 11778 is taken as MHz and becomes
  // 11778000. 11778000000 is taken as Hz and becomes 11778000 kHz.
  const std::uint64_t khz = value >= 100'000'000 ? value / 1000  // Hz
                            : value >= 100'000   ? value         // kHz
                                                 : value * 1000;   // MHz
  if (khz < 1'000'000 || khz > 40'000'000) return std::nullopt;
  return static_cast<std::uint32_t>(khz);
}

std::optional<std::uint32_t> SymbolRateOf(std::uint64_t value) {
  // 27500000 is taken as S/s, while 27500 becomes 27500000.
  const std::uint64_t rate = value >= 100'000 ? value : value * 1000;  // S/s, or kS/s
  if (rate < 100'000 || rate > 100'000'000) return std::nullopt;
  return static_cast<std::uint32_t>(rate);
}

ListValue ReadFrequency(std::string_view named, std::string_view text) {
  return Read(named, text, FrequencyKhzOf,
              "no satellite frequency (1 to 40 GHz, in Hz, kHz or MHz)");
}

ListValue ReadSymbolRate(std::string_view named, std::string_view text) {
  return Read(named, text, SymbolRateOf, "no symbol rate (0.1 to 100 MS/s, in S/s or kS/s)");
}

std::optional<std::int64_t> ReadListNumber(std::string_view text) {
  text = ascii::Trim(text);
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  // This counts every character left after a sign, not only digits. A leading '-' is not counted,
  // so "-" alone gives 0 and is refused.
  const std::size_t digits = text.size() - (!plus && !text.empty() && text.front() == '-');
  // The 15-character limit keeps the value far inside int64 and keeps a later ×1000 inside uint64.
  // "+-5" is refused here.
  if (digits == 0 || digits > 15 || (plus && text.front() == '-')) return std::nullopt;
  std::int64_t value = 0;
  if (!workbook::ReadWholeNumber(text, value)) return std::nullopt;
  return value;
}

}  // namespace reference
