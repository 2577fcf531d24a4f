/*
 * Reads BIFF records from an OLE stream and decodes their payloads. BiffRecordReader::Next reads a
 * header and payload and can append the CONTINUE records that follow to that payload, noting where
 * each began in continues. A BiffCursor then walks the payload with every read checked against
 * what is left, throwing through ThrowDamaged with the record's type and offset. Utf16String uses
 * those noted boundaries to pick up the repeated flags byte, while ByteString passes bytes to
 * CodePage, which converts them through cached iconv descriptors. DecodeRk and ReadFormulaResult
 * unpack BIFF's compact number and cached-result encodings.
 */
#include "workbook/biff_records.h"

#include "os/iconv.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "workbook/error.h"
#include "workbook/iconv_cache.h"
#include "workbook/text_util.h"

namespace workbook {

namespace {
// Formats at least four uppercase hex digits after "0x", so 0x3C prints as "0x003C".
std::string Hex(std::uint32_t value) {
  std::ostringstream out;
  out << "0x" << std::uppercase << std::hex << std::setw(4) << std::setfill('0') << value;
  return out.str();
}
}  // namespace

bool BiffRecordReader::ReadHeader(std::uint16_t& type, std::uint16_t& length) {
  const std::uint64_t at = stream_.tell();
  // A clean end of stream, exactly at a record boundary, is the only case that returns false
  // instead of throwing.
  if (at >= stream_.size()) return false;
  if (stream_.size() - at < 4) {
    ThrowDamaged("the workbook stream ends inside a record header at offset " + std::to_string(at));
  }
  std::uint8_t header[4];
  stream_.Read(4, header);
  // Both header fields are little-endian 16-bit values: type first, then payload length.
  type = static_cast<std::uint16_t>(header[0] | (header[1] << 8));
  length = static_cast<std::uint16_t>(header[2] | (header[3] << 8));
  // A length above kMaxPayload (8224) is rejected before any payload is read or allocated.
  if (length > biff::kMaxPayload) {
    ThrowDamaged("the record " + Hex(type) + " at offset " + std::to_string(at) + " claims " +
                 std::to_string(length) + " bytes; a record holds at most " +
                 std::to_string(biff::kMaxPayload));
  }
  return true;
}

bool BiffRecordReader::Next(BiffRecord& record, bool joinContinues) {
  // The offset recorded is that of the header, as used in the damage messages of BiffCursor::Fail.
  record.offset = stream_.tell();
  std::uint16_t length = 0;
  if (!ReadHeader(record.type, length)) return false;
  record.data.resize(length);
  // Old boundaries are cleared so that a reused record never keeps the CONTINUE offsets of the
  // previous one.
  record.continues.clear();
  stream_.Read(length, record.data.data());
  if (joinContinues) JoinContinues(record);
  return true;
}

void BiffRecordReader::JoinContinues(BiffRecord& record) {
  std::uint16_t length = 0;
  while (true) {
    const std::uint64_t at = stream_.tell();
    std::uint16_t type = 0;
    // The end of the stream also ends the chain of CONTINUE records.
    if (!ReadHeader(type, length)) break;
    if (type != biff::kContinue) {
      // The first record that is not a CONTINUE is pushed back by seeking to its header, so the
      // next call to Next reads it.
      stream_.Seek(at);
      break;
    }
    const std::size_t start = record.data.size();
    // Boundaries are pushed in increasing order, which keeps continues sorted for the binary
    // search in Utf16String.
    record.continues.push_back(start);
    record.data.resize(start + length);
    stream_.Read(length, record.data.data() + start);
  }
}

double DecodeRk(std::uint32_t rk) {
  double value = 0;
  // With bit 1 set, the upper 30 bits are a signed integer; the cast to a signed type makes the
  // shift keep the sign, so 0xFFFFFFFE gives -1.
  if (rk & 0x02) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // Otherwise the value, with its two flag bits cleared, becomes the upper 32 bits of a double
    // whose lower 32 bits are zero.
    const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  // Bit 0 divides by 100: 0x19B is 102 shifted left by 2 with both flags set, and it decodes to
  // 1.02.
  return (rk & 0x01) ? value / 100.0 : value;
}

FormulaResult ReadFormulaResult(BiffCursor& c) {
  std::uint8_t result[8];
  for (auto& b : result) b = c.U8();
  // The result is a number unless its last two bytes are both 0xFF; it is then read as a
  // little-endian double.
  if (result[6] != 0xFF || result[7] != 0xFF) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | result[i];
    FormulaResult number{FormulaResult::Kind::Number};
    std::memcpy(&number.number, &bits, sizeof number.number);
    return number;
  }
  // For a non-number, byte 0 chooses the kind and byte 2 holds the boolean or error code; any
  // other kind byte reads as an empty result.
  switch (result[0]) {
    case 0:
      return {FormulaResult::Kind::Text};
    case 1:
      return {FormulaResult::Kind::Boolean, 0, static_cast<std::uint8_t>(result[2] != 0)};
    case 2:
      return {FormulaResult::Kind::Error, 0, result[2]};
    default:
      return {FormulaResult::Kind::Empty};
  }
}

std::string CodePage::CharsetOf(std::uint16_t id) {
  switch (id) {
    case 367:
      return "ASCII";
    case 1200:
      return "UTF-16LE";
    case 1361:
      return "JOHAB";
    // Both 10000 and BIFF's 32768 name Mac Roman, so both map to the same converter.
    case 10000:  // Mac Roman, and BIFF's own id for it
    case 32768:
      return "MACINTOSH";
    case 10007:
      return "MAC-CYRILLIC";
    case 10017:
      return "MAC-UK";  // Mac Ukrainian
    case 10029:
      return "MAC-CENTRALEUROPE";
    case 10079:
      return "MAC-IS";  // Mac Icelandic
    case 32769:
      return "CP1252";
    case 65000:
      return "UTF-7";
    case 65001:
      return "UTF-8";
    default:  // DOS and Windows pages: 437, 850, 866, 874, 932, 936, 949, 950, 1250-1258
      // Any id not listed is passed on as a Windows-style name, e.g. 1251 becomes "CP1251".
      return "CP" + std::to_string(id);
  }
}

std::string CodePage::ToUtf8(const std::uint8_t* bytes, std::size_t n) const {
  std::string out;
  const bool ascii = std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b < 0x80; });
  // Pure ASCII bytes are returned unchanged without a converter, except for code page 1200, where
  // each byte is only half a UTF-16 unit.
  if (ascii && id_ != 1200) return std::string(reinterpret_cast<const char*>(bytes), n);
  const std::string charset = CharsetOf(id_);
  iconv_t cd = CachedIconv("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw Error(Error::Kind::Unsupported, "the workbook's texts are in code page " +
                                              std::to_string(id_) +
                                              ", which this system has no converter for");
  }
  // The iconv-based helper takes a non-const char pointer, so the input is copied into a writable
  // buffer.
  std::vector<char> in(bytes, bytes + n);
  char* src = in.data();
  std::size_t srcLeft = n;
  // Each time conversion stops at a byte it cannot convert, that one byte becomes U+FFFD and
  // conversion resumes just after it.
  while (!IconvAppend(cd, src, srcLeft, out)) {  // a byte with no character
    AppendUtf8(out, 0xFFFD);
    ++src;
    --srcLeft;
  }
  return out;
}

void BiffCursor::Fail(const std::string& what) const {
  // Every cursor failure throws with the record's type and header offset, so a damaged record can
  // be located in the stream.
  ThrowDamaged("the record " + Hex(record_.type) + " at offset " + std::to_string(record_.offset) +
               " of the workbook stream is damaged: " + what);
}

std::uint8_t BiffCursor::U8() {
  if (left() < 1) Fail("it ends early");
  return record_.data[pos_++];
}

std::uint16_t BiffCursor::U16() {
  if (left() < 2) Fail("it ends early");
  // Payload values are little-endian: low byte first.
  const auto v = static_cast<std::uint16_t>(record_.data[pos_] | (record_.data[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

std::uint32_t BiffCursor::U32() {
  // The low half is read in a separate statement because the evaluation order of two U16 calls
  // within one expression is unspecified.
  const std::uint32_t low = U16();
  return low | (std::uint32_t{U16()} << 16);
}

double BiffCursor::F64() {
  if (left() < 8) Fail("it ends early");
  std::uint64_t bits = 0;
  // The eight bytes are assembled little-endian into a bit pattern and then copied into the
  // double.
  for (int i = 7; i >= 0; --i)
    bits = (bits << 8) | record_.data[pos_ + static_cast<std::size_t>(i)];
  pos_ += 8;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void BiffCursor::Skip(std::size_t n) {
  if (left() < n) Fail("it ends early");
  pos_ += n;
}

std::size_t BiffCursor::NextBoundary() const {
  for (const std::size_t b : record_.continues) {
    // Only a boundary strictly after pos_ counts; at pos_ itself the flags byte is read before
    // this is asked again.
    if (b > pos_) return b;
  }
  return record_.data.size();
}

std::string BiffCursor::Utf16String(bool lengthIs16Bit) {
  std::size_t chars = lengthIs16Bit ? U16() : U8();
  std::uint8_t flags = U8();
  // Flag bits 0x08 and 0x04 announce a rich-text run count and a phonetic-block size, which come
  // before the characters.
  const std::uint16_t runs = (flags & 0x08) ? U16() : 0;
  const std::uint32_t extBytes = (flags & 0x04) ? U32() : 0;
  std::string out;
  while (chars > 0) {
    // The characters go on in a CONTINUE record: a new flags byte. A record
    // may hold nothing but that byte, and the next one starts with its own.
    while (std::binary_search(record_.continues.begin(), record_.continues.end(), pos_)) {
      flags = U8();
    }
    const bool wide = flags & 0x01;
    const std::size_t unit = wide ? 2 : 1;
    // Characters are taken only up to the next boundary: 5 wide characters with 6 bytes left
    // before it take 3 now and 2 after a new flags byte.
    const std::size_t room = (NextBoundary() - pos_) / unit;
    if (room == 0) Fail("a string runs past the end of its record");
    const std::size_t take = std::min(room, chars);
    for (std::size_t i = 0; i < take; ++i) {
      char32_t c = record_.data[pos_];
      if (wide) c |= char32_t{record_.data[pos_ + 1]} << 8;
      pos_ += unit;
      // Only wide characters can be surrogates, and a high surrogate is joined only when its low
      // half lies in the same stretch, before the boundary.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < take) {  // a surrogate pair
        char32_t low = record_.data[pos_] | (char32_t{record_.data[pos_ + 1]} << 8);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          pos_ += unit;
          ++i;
        }
      }
      AppendUtf8(out, c);
    }
    chars -= take;
  }
  // Rich-text runs and phonetic data are skipped; they may cross a CONTINUE
  // boundary without a flags byte.
  Skip(std::size_t{runs} * 4);
  // These skips follow the whole character data and go through no boundary check, since such
  // blocks repeat no flags byte.
  Skip(extBytes);
  return out;
}

std::string BiffCursor::ByteString(bool lengthIs16Bit, const CodePage& codePage) {
  const std::size_t n = lengthIs16Bit ? U16() : U8();
  // The full byte length is checked against the payload before conversion, so ByteString never
  // reads past the record.
  if (left() < n) Fail("a string runs past the end of its record");
  std::string out = codePage.ToUtf8(record_.data.data() + pos_, n);
  pos_ += n;
  return out;
}

}  // namespace workbook
