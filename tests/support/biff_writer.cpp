/*
 * Builds BIFF8 byte streams for the tests. It has little-endian integer and double encoders, short
 * strings, and records made of a type, a length and a payload. Biff8Workbook joins a globals
 * substream and one sheet substream into a workbook stream, then patches the sheet's BOUNDSHEET
 * offset once the end of the globals is known. The one-stream WriteOle2 passes its stream to the
 * overload that takes a list of streams.
 */
#include "support/biff_writer.h"

#include <cstring>
#include <stdexcept>

namespace test_support {

std::string U8(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
// Little-endian, low byte first: 0x0809 gives the bytes 09 08.
std::string U16(std::uint16_t v) { return U8(v & 0xFF) + U8(v >> 8); }
std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string F64(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  // The double's IEEE bits, low 32-bit word first.
  return U32(static_cast<std::uint32_t>(bits)) + U32(static_cast<std::uint32_t>(bits >> 32));
}

std::string Biff8String(const std::string& latin1, bool lengthIs16Bit) {
  const auto n = static_cast<std::uint16_t>(latin1.size());
  // The zero byte after the length is the string's option flags, meaning 8-bit characters. With an
  // 8-bit length, a name longer than 255 bytes has its length truncated.
  return (lengthIs16Bit ? U16(n) : U8(static_cast<std::uint8_t>(n))) + U8(0) + latin1;
}

BiffStream& BiffStream::Record(std::uint16_t type, const std::string& payload) {
  // The payload length is cast to 16 bits, so a payload of more than 65535 bytes gets a wrong
  // length field.
  bytes_ += U16(type) + U16(static_cast<std::uint16_t>(payload.size())) + payload;
  return *this;
}

std::string Biff8Workbook(const std::string& globalRecords, const std::string& sheetName,
                          const std::string& sheetRecords) {
  const std::string bofGlobals = U16(0x0600) + U16(0x0005) + std::string(12, '\0');
  const std::string bofSheet = U16(0x0600) + U16(0x0010) + std::string(12, '\0');
  BiffStream globals;
  globals.Record(0x0809, bofGlobals);
  globals.bytes() += globalRecords;
  // The size before the BOUNDSHEET record is appended, plus 4 to skip that record's type and
  // length, points at its 4-byte stream offset field.
  const std::size_t boundSheetAt = globals.size() + 4;
  globals.Record(0x0085, U32(0) + U8(0) + U8(0) + Biff8String(sheetName, false));
  globals.Record(0x000A, "");
  // The sheet bytes follow the globals directly, so the globals' size after their EOF is where the
  // sheet's BOF starts.
  const std::string offset = U32(static_cast<std::uint32_t>(globals.size()));
  globals.bytes().replace(boundSheetAt, 4, offset);
  BiffStream sheet;
  sheet.Record(0x0809, bofSheet);
  sheet.bytes() += sheetRecords;
  sheet.Record(0x000A, "");
  return globals.bytes() + sheet.bytes();
}

void WriteOle2(const std::string& path, const std::string& streamName, const std::string& stream) {
  WriteOle2(path, {{streamName, stream}});
}

}  // namespace test_support
