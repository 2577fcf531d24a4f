#pragma once
// Which number formats show a date or a time, and the date systems.
#include <cstdint>
#include <string_view>

namespace workbook {

// What a number format makes of a number: nothing, a date or time of day,
// or an elapsed time ([h]:mm:ss: a duration, counted from zero).
enum class DateKind : std::uint8_t { None, Date, Elapsed };

// The kind of the built-in format ids (14-22, 27-36, 45-47, 50-58, 71-81
// are dates and times; 46, [h]:mm:ss, is elapsed time).
DateKind DateKindOfBuiltIn(std::uint32_t id);

// The kind of a format code: Elapsed when it holds an elapsed-time section
// such as [h]; Date when it holds one of the letters d, m, y, h, s outside
// quoted text, escaped characters, "General" and [...] sections.
// Only the first section (before ';') counts.
DateKind DateKindOfCode(std::string_view code);

// Days from 1 January 1970 to y-m-d in the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// A serial number of the file's date system to days since 30 December 1899.
// The 1900 system counts 29 February 1900, which never was, so serials 1 to
// 59 are one day later in the OLE count; its serials in [0, 1) are times of
// day without a date and stay as they are. An elapsed time is a duration and
// stays as it is in either system.
double OleDateFromSerial(double serial, bool date1904, DateKind kind = DateKind::Date);

// An ISO 8601 date or date-time text ("2024-03-06", "2024-03-06T12:00:00",
// "12:30:00") to days since 30 December 1899; false when it is not one.
bool OleDateFromIso(std::string_view text, double& out);

}  // namespace workbook
