#pragma once
// Small text helpers shared by the format readers.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace workbook {

void AppendUtf8(std::string& out, char32_t codePoint);
// The same written at out, which has room for 4 bytes; where it ends.
char* WriteUtf8(char32_t codePoint, char* out);

// Decodes OOXML's "_xHHHH_" escapes (UTF-16 code units, "_x005F_" being the
// underscore itself) in place.
void DecodeOoxmlEscapes(std::string& text);
// The text as a writer puts it into a cell so that it reads back as it is:
// the "_" of each "_xHHHH_" in it escaped as "_x005F_".
std::string EncodeOoxmlEscapes(std::string_view text);

// "B7" -> column 1, row 6 (0-based); false when it is no cell reference or
// lies past the format's limits.
bool ParseCellReference(std::string_view ref, std::uint32_t& column, std::uint32_t& row);

// "A1:D10" -> the column span; false when it is not one.
bool ParseRangeColumns(std::string_view ref, std::uint32_t& first, std::uint32_t& last);

// Column letters for messages: 0 -> "A", 27 -> "AB".
std::string ColumnName(std::uint32_t column);

// The number at the start of text as strtod reads it in the C locale,
// whatever the locale: leading white space, a sign, decimal or "0x"
// hexadecimal digits with an exponent, "inf" and "nan". Returns how many
// bytes it took; 0 when there is no number.
std::size_t ReadDouble(std::string_view text, double& value);

// A whole text that is one number, as ReadDouble reads it ("1.5", "-2E3",
// " +7", "0x1p4"); false when anything is left over or there is no number.
bool ParseDouble(std::string_view text, double& value);

// ASCII letter case ignored, as OPC part names and OLE2 entry names compare.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// A whole number written alone, as std::from_chars reads it (a '-' only for
// a signed type; no '+', no spaces), into value; false, and value as it was,
// for any other text or for a number T cannot hold. The one reader of whole
// numbers written to be read (attributes, list values); the import's cells
// are read by the rules as the device always read them. (It takes value by
// reference, as from_chars does: a std::optional returned from here cost
// the sheets' every cell a stall.)
template <typename T>
bool ReadWholeNumber(std::string_view text, T& value) {
  T read{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), read);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  value = read;
  return true;
}

}  // namespace workbook
