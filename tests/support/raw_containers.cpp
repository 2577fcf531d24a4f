/*
 * Writes ZIP archives and version 3 OLE2 compound files byte by byte. RawZip writes each member's
 * local header and data in turn, collects the matching central directory entries, then appends the
 * directory and the end records. It applies each member's CRC flip and claimed size along the way.
 * ShareMemberData edits a finished archive in place, walking the directory from the offset RawZip
 * reported. RawOle2 lays out the FAT sectors, one directory sector and the stream's sectors, in
 * that order.
 */
#include "support/raw_containers.h"

#include <zlib.h>

#include <cstdint>

namespace test_support {
namespace {

// Little-endian, low byte first: Le(0x0809, 2) yields 09 08. Bits beyond the byte count are
// dropped.
std::string Le(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}
std::string L16(std::uint64_t v) { return Le(v, 2); }
std::string L32(std::uint64_t v) { return Le(v, 4); }
std::string L64(std::uint64_t v) { return Le(v, 8); }

std::string RawDeflate(const std::string& data) {
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib header or trailer, which is the form ZIP
  // method 8 stores.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound leaves room for a single Z_FINISH call; the buffer is trimmed to total_out
  // afterwards.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string RawZip(const std::vector<RawMember>& members, const RawZipOptions& options,
                   std::size_t* centralAt) {
  const bool zip64 = options.zip64;
  std::string zip, central;
  for (const RawMember& m : members) {
    const std::string stored = m.deflated ? RawDeflate(m.data) : m.data;
    // The CRC covers the uncompressed data; crcFlip is XORed in afterwards.
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())) ^
        m.crcFlip;
    const std::uint16_t method = m.deflated ? 8 : 0;
    // A claimed size replaces only the uncompressed size; the compressed size always stays the
    // real one.
    const std::uint64_t size = m.claimedSize.value_or(m.data.size());
    // With ZIP64 both 32-bit size fields hold 0xFFFFFFFF. The real values go in extra field 1: 16
    // bytes of sizes locally, and 24 bytes in the directory, which adds the local offset.
    const std::uint64_t size32 = zip64 ? 0xFFFFFFFF : size;
    const std::uint64_t csize32 = zip64 ? 0xFFFFFFFF : stored.size();
    const std::string localExtra = zip64 ? L16(1) + L16(16) + L64(size) + L64(stored.size()) : "";
    const std::uint64_t localAt = zip.size();
    zip += L32(0x04034b50) + L16(45) + L16(0) + L16(method) + L32(0) + L32(crc) + L32(csize32) +
           L32(size32) + L16(m.name.size()) + L16(localExtra.size()) + m.name + localExtra + stored;
    const std::string centralExtra =
        zip64 ? L16(1) + L16(24) + L64(size) + L64(stored.size()) + L64(localAt) : "";
    // The fixed part of a directory entry is 46 bytes. ShareMemberData relies on this layout: name
    // length at +28, extra length at +30, comment length at +32, local offset at +42.
    central += L32(0x02014b50) + L16(45) + L16(45) + L16(0) + L16(method) + L32(0) + L32(crc) +
               L32(csize32) + L32(size32) + L16(m.name.size()) + L16(centralExtra.size()) + L16(0) +
               L16(0) + L16(0) + L32(0) + L32(zip64 ? 0xFFFFFFFF : localAt) + m.name + centralExtra;
  }
  const std::uint64_t directoryAt = zip.size();
  if (centralAt != nullptr) *centralAt = directoryAt;
  zip += central;
  const std::uint64_t count = members.size();
  if (zip64) {
    const std::uint64_t recordAt = zip.size();
    zip += L32(0x06064b50) + L64(44) + L16(45) + L16(45) + L32(0) + L32(0) + L64(count) +
           L64(count) + L64(central.size()) + L64(directoryAt);
    // The ZIP64 locator points at the ZIP64 end record and states one disk in total.
    zip += L32(0x07064b50) + L32(0) + L64(recordAt) + L32(1);
    // Counts and sizes at their maximum send a reader on to the ZIP64 end record.
    zip += L32(0x06054b50) + L16(0) + L16(0) + L16(0xFFFF) + L16(0xFFFF) + L32(0xFFFFFFFF) +
           L32(0xFFFFFFFF);
  } else {
    // The count is written as 16 bits, so more than 65535 members would wrap.
    zip += L32(0x06054b50) + L16(0) + L16(0) + L16(count) + L16(count) + L32(central.size()) +
           L32(directoryAt);
  }
  // The comment length and the comment are the archive's last bytes.
  return zip + L16(options.comment.size()) + options.comment;
}

void ShareMemberData(std::string& zip, std::size_t centralAt, const std::string& alias,
                     const std::string& target) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                    static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  std::size_t aliasAt = 0;
  std::string targetOffset;
  // The walk stops at the first position that lacks the directory signature, such as the end
  // record.
  for (std::size_t at = centralAt; zip.compare(at, 4, L32(0x02014b50)) == 0;
       at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32)) {
    const std::string name = zip.substr(at + 46, u16(at + 28));
    if (name == alias) aliasAt = at;
    if (name == target) targetOffset = zip.substr(at + 42, 4);
  }
  // Copies the target's 4-byte local header offset into the alias's entry.
  zip.replace(aliasAt + 42, 4, targetOffset);
}

std::string RawOle2(const std::string& streamName, const std::string& stream) {
  constexpr std::size_t kSector = 512, kPerFatSector = kSector / 4;
  constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
  // Rounded up: a 1000-byte stream takes 2 sectors.
  const std::size_t streamSectors = (stream.size() + kSector - 1) / kSector;
  std::size_t fatSectors = 1;
  while (fatSectors * kPerFatSector < fatSectors + 1 + streamSectors) ++fatSectors;
  const std::size_t directory = fatSectors, firstData = fatSectors + 1;

  // Minor version 0x3E, major version 3, byte order FFFE, sector shift 9 (512 bytes), mini sector
  // shift 6. Then come the FAT sector count and the directory's first sector. After the mini
  // cutoff, there is no mini FAT and no DIFAT sector.
  std::string header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(16, '\0') + L16(0x3E) +
                       L16(3) + L16(0xFFFE) + L16(9) + L16(6) + std::string(6, '\0') + L32(0) +
                       L32(fatSectors) + L32(directory) + L32(0) + L32(0) /* mini cutoff */ +
                       L32(kEnd) + L32(0) + L32(kEnd) + L32(0);
  // The header's 109 DIFAT slots list FAT sectors 0 onward; the remaining slots are free.
  for (std::size_t i = 0; i < 109; ++i) header += L32(i < fatSectors ? i : kFree);

  std::string fat;
  for (std::size_t i = 0; i < fatSectors * kPerFatSector; ++i) {
    std::uint32_t next = kFree;
    // Sector numbers count from after the header. FAT sectors are marked as FAT, the directory is
    // a one-sector chain, and the data sectors chain in order, with kEnd on the last.
    if (i < fatSectors)
      next = kFatSector;
    else if (i == directory)
      next = kEnd;
    else if (i >= firstData && i < firstData + streamSectors)
      next = i + 1 < firstData + streamSectors ? static_cast<std::uint32_t>(i + 1) : kEnd;
    fat += L32(next);
  }

  // Builds one 128-byte entry: a 64-byte UTF-16 name (ASCII widened with zero bytes), the name
  // length in bytes including the terminator, the type, colour 1, no siblings, the child, 36 zero
  // bytes, the start sector and the size.
  const auto entry = [](const std::string& name, std::uint8_t type, std::uint32_t child,
                        std::uint32_t start, std::uint64_t size) {
    std::string utf16;
    for (char c : name) utf16 += std::string(1, c) + '\0';
    utf16.resize(64, '\0');
    return utf16 + L16(name.empty() ? 0 : 2 * (name.size() + 1)) + std::string(1, char(type)) +
           std::string(1, '\1') + L32(kFree) + L32(kFree) + L32(child) + std::string(36, '\0') +
           L32(start) + L64(size);
  };
  // The root (type 5) has entry 1, the stream (type 2), as its child. Two empty entries fill the
  // 512-byte directory sector.
  std::string dir = entry("Root Entry", 5, 1, kEnd, 0) +
                    entry(streamName, 2, kFree, streamSectors ? firstData : kEnd, stream.size()) +
                    entry("", 0, kFree, 0, 0) + entry("", 0, kFree, 0, 0);

  std::string data = stream;
  // Padded with zeros to a whole number of sectors, matching the chain in the FAT.
  data.resize(streamSectors * kSector, '\0');
  return header + fat + dir + data;
}

}  // namespace test_support
