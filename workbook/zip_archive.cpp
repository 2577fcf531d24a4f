/*
 * Reads ZIP archives for the workbook reader. Open searches the file's tail for the
 * end-of-central-directory record, follows it (and any ZIP64 records) to the central directory and
 * parses its entries; the constructor then sorts the members' local header offsets and indexes
 * their ASCII-lowercased names. OpenMember checks a member's local header and keeps its data
 * inside its own region, which runs up to the next local header or the directory, then hands a
 * ZipMember the shared source, the entry and the archive's InflateBudget. ZipMember::Read copies
 * stored bytes or inflates raw deflate from growing input chunks, counting every byte against one
 * cap, and checks the stated size and CRC-32 once the stream ends.
 */
#include "workbook/zip_archive.h"
#include "workbook/ascii.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "workbook/error.h"
#include "workbook/text_util.h"

namespace workbook {
namespace {

constexpr std::uint64_t kDefaultMaxInflatedBytes = std::uint64_t{1} << 30;
// One process-wide value, read by every archive; only testing::SetMaxInflatedBytes changes it.
std::uint64_t g_maxInflatedBytes = kDefaultMaxInflatedBytes;

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Compressed input is read in growing chunks: a column listing needs only
// the start of a sheet, a whole read profits from large reads.
constexpr std::size_t kFirstChunk = 4096;
constexpr std::size_t kLargestChunk = 64 * 1024;

[[noreturn]] void ThrowBrokenContainer(const std::string& what) {
  ThrowDamaged("the ZIP container is damaged: " + what);
}

struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

// The end-of-central-directory record found at recordAt (and the ZIP64
// records it leads to): where the central directory lies.
Directory ReadEndRecord(const ByteSource& file, const unsigned char* record,
                        std::uint64_t recordAt) {
  // The fields at offsets 4 and 6 are the disk numbers; any nonzero value means a multi-disk
  // archive.
  if (Le16(record + 4) != 0 || Le16(record + 6) != 0) {
    ThrowBrokenContainer("it spans several disks");
  }
  // The total entry count (offset 10), the directory size (12) and its offset (16), read as 16, 32
  // and 32 bits.
  Directory directory{Le16(record + 10), Le32(record + 12), Le32(record + 16)};
  std::uint64_t directoryEnd = recordAt;
  // An all-ones value in any of the three slots means the real value lives in the ZIP64 end
  // record.
  const bool zip64 =
      directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF;
  unsigned char locator[20];
  // Without a locator just before the end record, the 32-bit values are used as they stand.
  if (zip64 && recordAt >= sizeof locator &&
      file.ReadExactAt(recordAt - sizeof locator, sizeof locator, locator) &&
      Le32(locator) == kZip64Locator) {
    const std::uint64_t zip64At = Le64(locator + 8);
    unsigned char zip64Record[56];
    if (!file.ReadExactAt(zip64At, sizeof zip64Record, zip64Record) ||
        Le32(zip64Record) != kZip64EndOfDirectory) {
      ThrowBrokenContainer("its ZIP64 end record is missing");
    }
    // Offsets 32, 40 and 48 of the ZIP64 end record hold the total entry count, the directory size
    // and the directory offset.
    directory = {Le64(zip64Record + 32), Le64(zip64Record + 40), Le64(zip64Record + 48)};
    // The central directory then ends before the ZIP64 record, not before the 32-bit one.
    directoryEnd = zip64At;
  }
  // Written as a subtraction so that offset plus size cannot overflow; the directory must end at
  // or before directoryEnd.
  if (directory.offset > directoryEnd || directory.size > directoryEnd - directory.offset) {
    ThrowBrokenContainer("its central directory lies outside the file");
  }
  return directory;
}

// The central directory, found through the end record searched from the
// end of the file past a comment of up to 64 KiB. Nothing when there is none.
std::optional<Directory> FindDirectory(const ByteSource& file) {
  const std::uint64_t fileSize = file.size();
  if (fileSize < kEndOfDirectorySize) return std::nullopt;
  // Almost every archive ends in its end record, without a comment: the
  // last 4 KiB are read first, the whole reach of a comment only if needed.
  std::vector<unsigned char> tail;
  for (const std::size_t reach : {std::size_t{4096}, kEndOfDirectorySize + 0xFFFF}) {
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, reach));
    // A file of 1000 bytes yields tailSize 1000 on both passes, so the second pass would only read
    // the same bytes again.
    if (tailSize <= tail.size()) break;  // the file is shorter than the first reach
    const std::uint64_t tailStart = fileSize - tailSize;
    tail.resize(tailSize);
    if (!file.ReadExactAt(tailStart, tailSize, tail.data())) return std::nullopt;
    // Scans backwards from 4074 in a 4096-byte tail, the last start at which a 22-byte record
    // fits, so the signature nearest the end wins.
    for (std::size_t at = tailSize - kEndOfDirectorySize + 1; at-- > 0;) {
      if (Le32(tail.data() + at) == kEndOfDirectory) {
        return ReadEndRecord(file, tail.data() + at, tailStart + at);
      }
    }
  }
  return std::nullopt;
}

// Applies the ZIP64 extra field: the 64-bit values of the fields whose
// 32-bit slots hold 0xFFFFFFFF, in their fixed order.
void ApplyZip64Extra(const unsigned char* extra, std::size_t length, ZipArchive::Entry& entry) {
  // The fixed order of the ZIP64 extra field; a field takes 8 bytes there only when its 32-bit
  // slot is saturated.
  std::uint64_t* fields[] = {&entry.size, &entry.compressedSize, &entry.localHeaderOffset};
  while (length >= 4) {
    const std::uint16_t id = Le16(extra);
    // Clamped to the bytes left, so a block whose length claims too much cannot reach past the
    // extra field.
    const std::size_t dataSize = std::min<std::size_t>(Le16(extra + 2), length - 4);
    if (id == kZip64ExtraId) {
      std::size_t used = 0;
      for (std::uint64_t* field : fields) {
        // With only the offset saturated, its 64-bit value is the first one, at extra + 4.
        if (*field != 0xFFFFFFFF) continue;
        if (used + 8 > dataSize) ThrowBrokenContainer("a ZIP64 extra field is too short");
        *field = Le64(extra + 4 + used);
        used += 8;
      }
      return;
    }
    extra += 4 + dataSize;
    length -= 4 + dataSize;
  }
}

std::vector<ZipArchive::Entry> ReadDirectory(const ByteSource& file, const Directory& directory) {
  // Each central header takes at least 46 bytes, so a directory of 460 bytes holds at most 10
  // entries; checked before the reserve below, so a claimed count alone allocates nothing.
  if (directory.entries > directory.size / kCentralHeaderSize) {
    ThrowBrokenContainer("its central directory is too short for its " +
                         std::to_string(directory.entries) + " entries");
  }
  // The size fits the file, because ReadEndRecord keeps the directory inside it.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(directory.size));
  if (!file.ReadExactAt(directory.offset, bytes.size(), bytes.data())) {
    ThrowBrokenContainer("its central directory cannot be read");
  }
  std::vector<ZipArchive::Entry> entries;
  entries.reserve(static_cast<std::size_t>(directory.entries));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < directory.entries; ++i) {
    const unsigned char* header = bytes.data() + at;
    // at never passes bytes.size(), because each record was checked to fit before at moved past
    // it, so the subtraction cannot wrap.
    if (bytes.size() - at < kCentralHeaderSize || Le32(header) != kCentralHeader) {
      ThrowBrokenContainer("entry " + std::to_string(i + 1) +
                           " of its central directory is broken");
    }
    // Offsets 28, 30 and 32 of a central header hold the lengths of the name, extra field and
    // comment that follow its fixed 46 bytes.
    const std::size_t nameLength = Le16(header + 28);
    const std::size_t extraLength = Le16(header + 30);
    const std::size_t commentLength = Le16(header + 32);
    const std::size_t recordSize = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (bytes.size() - at < recordSize) {
      ThrowBrokenContainer("entry " + std::to_string(i + 1) + " runs past its central directory");
    }
    ZipArchive::Entry entry;
    entry.flags = Le16(header + 8);
    entry.method = Le16(header + 10);
    entry.crc = Le32(header + 16);
    entry.compressedSize = Le32(header + 20);
    entry.size = Le32(header + 24);
    entry.localHeaderOffset = Le32(header + 42);
    entry.name.assign(reinterpret_cast<const char*>(header + kCentralHeaderSize), nameLength);
    ApplyZip64Extra(header + kCentralHeaderSize + nameLength, extraLength, entry);
    entries.push_back(std::move(entry));
    at += recordSize;
  }
  return entries;
}

}  // namespace

std::uint64_t MaxInflatedBytes() { return g_maxInflatedBytes; }

namespace testing {
void SetMaxInflatedBytes(std::uint64_t cap) {
  // A cap of 0 restores the 1 GiB default.
  g_maxInflatedBytes = cap != 0 ? cap : kDefaultMaxInflatedBytes;
}
}  // namespace testing

std::unique_ptr<ZipArchive> ZipArchive::Open(std::shared_ptr<const ByteSource> source) {
  const std::optional<Directory> directory = FindDirectory(*source);
  if (!directory) {
    unsigned char head[4];
    // A file that starts with a local header but has no end record is taken as a cut-short ZIP;
    // any other file gets nullptr, meaning the bytes are no ZIP archive.
    if (source->ReadExactAt(0, sizeof head, head) && Le32(head) == kLocalHeader) {
      ThrowBrokenContainer("its central directory is missing (the file may be cut short)");
    }
    return nullptr;
  }
  std::vector<Entry> entries = ReadDirectory(*source, *directory);
  return std::unique_ptr<ZipArchive>(
      new ZipArchive(std::move(source), std::move(entries), directory->offset));
}

namespace {
// A member name as OPC compares names: ASCII letter case ignored.
std::string Folded(std::string name) {
  for (char& c : name) c = ascii::ToLower(c);
  return name;
}
}  // namespace

ZipArchive::ZipArchive(std::shared_ptr<const ByteSource> source, std::vector<Entry> entries,
                       std::uint64_t directoryOffset)
    : source_(std::move(source)), entries_(std::move(entries)), directoryOffset_(directoryOffset) {
  // Every member has a region of its own between its local header and the
  // next one: members that share bytes (one compressed kernel inflated
  // again and again under many names) are damage, not a workbook.
  headerOffsets_.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    // A member's local header must lie before the central directory, which NextRegion treats as
    // the end of the last region.
    if (entry.localHeaderOffset >= directoryOffset_) {
      ThrowBrokenContainer("the member '" + entry.name + "' starts inside the central directory");
    }
    headerOffsets_.push_back(entry.localHeaderOffset);
  }
  std::sort(headerOffsets_.begin(), headerOffsets_.end());
  byName_.reserve(entries_.size());
  // emplace leaves an existing key alone, so of two names equal after folding, the earlier entry
  // is kept.
  for (std::size_t i = 0; i < entries_.size(); ++i) byName_.emplace(Folded(entries_[i].name), i);
  // Sorting made equal offsets neighbours, so this finds any two members that start at the same
  // header.
  const auto shared = std::adjacent_find(headerOffsets_.begin(), headerOffsets_.end());
  if (shared != headerOffsets_.end()) {
    ThrowBrokenContainer("two members start at the same offset " + std::to_string(*shared));
  }
}

std::uint64_t ZipArchive::NextRegion(std::uint64_t localHeaderOffset) const {
  // upper_bound skips the member's own offset. With headers at {0, 500, 900} and the directory at
  // 1200, the member at 500 ends at 900 and the one at 900 ends at 1200.
  const auto next =
      std::upper_bound(headerOffsets_.begin(), headerOffsets_.end(), localHeaderOffset);
  return next != headerOffsets_.end() ? *next : directoryOffset_;
}

std::optional<std::uint64_t> ZipArchive::Find(const std::string& name) const {
  // An index, not a scan: a workbook of 10,000 sheets looks up each one.
  const auto found = byName_.find(Folded(name));
  if (found == byName_.end()) return std::nullopt;
  return found->second;
}

std::unique_ptr<ZipMember> ZipArchive::OpenMember(std::uint64_t index,
                                                  const std::string& name) const {
  // at() throws std::out_of_range for an index outside the directory.
  const Entry& entry = entries_.at(static_cast<std::size_t>(index));
  const std::string part = "the part '" + name + "' ";
  if (entry.flags & kFlagEncrypted) throw Error(Error::Kind::Unsupported, part + "is encrypted");
  if (entry.method != kStored && entry.method != kDeflated) {
    throw Error(Error::Kind::Unsupported,
                part + "is compressed with method " + std::to_string(entry.method) +
                    ", which this tool does not read (only stored and deflated parts)");
  }
  unsigned char header[kLocalHeaderSize];
  if (!source_->ReadExactAt(entry.localHeaderOffset, sizeof header, header) ||
      Le32(header) != kLocalHeader) {
    ThrowDamaged(part + "cannot be read: its local header is missing");
  }
  // The local header's own name and extra lengths (offsets 26 and 28) are used; they may differ
  // from the central ones.
  const std::uint64_t dataOffset =
      entry.localHeaderOffset + kLocalHeaderSize + Le16(header + 26) + Le16(header + 28);
  // In subtracted form, so that offset plus size cannot overflow.
  if (dataOffset > source_->size() || entry.compressedSize > source_->size() - dataOffset) {
    ThrowDamaged(part + "cannot be read: its data runs past the end of the file");
  }
  const std::uint64_t regionEnd = NextRegion(entry.localHeaderOffset);
  if (dataOffset > regionEnd || entry.compressedSize > regionEnd - dataOffset) {
    ThrowDamaged(
        part +
        "cannot be read: its data overlaps the member or the directory after it, at offset " +
        std::to_string(regionEnd));
  }
  // Stored bytes are copied as they are, so the count handed out equals compressedSize; Read would
  // reject a differing stated size anyway.
  if (entry.method == kStored && entry.compressedSize != entry.size) {
    ThrowDamaged(part + "cannot be read: it is stored, but its two sizes differ");
  }
  return std::make_unique<ZipMember>(source_, entry, dataOffset, name, budget_);
}

std::optional<std::string> ZipArchive::ReadSmall(const std::string& name, std::size_t limit) const {
  const auto index = Find(name);
  if (!index) return std::nullopt;
  auto member = OpenMember(*index, name);
  // Grown as the member is read, not made `limit` bytes at once: a
  // manifest of a few hundred bytes must not cost a megabyte.
  std::string text;
  char chunk[1 << 14];
  // The text never grows past limit; a longer member is cut there, before Read reaches its end.
  while (text.size() < limit) {
    const std::size_t n = member->Read(chunk, std::min(sizeof chunk, limit - text.size()));
    if (n == 0) break;
    text.append(chunk, n);
  }
  return text;
}

struct ZipMember::Inflater {
  z_stream stream{};
  Inflater() {
    // Negative window bits select raw deflate without a zlib header, as ZIP stores it; any setup
    // failure is reported as bad_alloc.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&stream); }
};

ZipMember::ZipMember(std::shared_ptr<const ByteSource> source, const ZipArchive::Entry& entry,
                     std::uint64_t dataOffset, std::string name,
                     std::shared_ptr<InflateBudget> budget)
    : source_(std::move(source)),
      entry_(entry),
      name_(std::move(name)),
      budget_(std::move(budget)),
      next_(dataOffset),
      left_(entry.compressedSize),
      crc_(static_cast<std::uint32_t>(crc32(0, nullptr, 0))) {
  if (entry_.method == kDeflated) inflater_ = std::make_unique<Inflater>();
}

ZipMember::~ZipMember() = default;

void ZipMember::ThrowDamaged(const std::string& what) const {
  workbook::ThrowDamaged("the part '" + name_ + "' is damaged: " + what);
}

std::size_t ZipMember::Read(char* buffer, std::size_t size) {
  // Once the stream has ended, later calls return 0 without repeating the end checks.
  if (ended_ || size == 0) return 0;
  const std::size_t n = entry_.method == kStored ? ReadStored(buffer, size) : Inflate(buffer, size);
  crc_ = static_cast<std::uint32_t>(
      crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n)));
  total_ += n;
  // The budget is shared by all members of the archive, so many small members add up against the
  // one cap.
  budget_->used += n;
  if (budget_->used > MaxInflatedBytes()) {
    throw Error(Error::Kind::TooLarge,
                "its parts inflate to more than " + std::to_string(MaxInflatedBytes()) +
                    " bytes in all (at the part '" + name_ + "'); the file looks like a zip bomb");
  }
  // Checked on every read, so a stream longer than its stated size stops as soon as it passes that
  // size.
  if (total_ > entry_.size) {
    ThrowDamaged("it inflates to more than the " + std::to_string(entry_.size) +
                 " bytes its directory entry states");
  }
  // ended_ was set by ReadStored or Inflate within this call; only then can the total and the CRC
  // be judged.
  if (ended_) {
    if (total_ != entry_.size) {
      ThrowDamaged("it inflates to " + std::to_string(total_) + " bytes, not the " +
                   std::to_string(entry_.size) + " its directory entry states");
    }
    if (crc_ != entry_.crc) ThrowDamaged("its CRC-32 does not match");
  }
  return n;
}

std::size_t ZipMember::ReadStored(char* buffer, std::size_t size) {
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
  if (source_->ReadAt(next_, want, buffer) != want) ThrowDamaged("the file ends inside its data");
  next_ += want;
  left_ -= want;
  ended_ = left_ == 0;
  return want;
}

void ZipMember::Refill() {
  // Input chunks grow 4096, 8192, 16384, 32768 and then stay at 65536; Refill runs only when zlib
  // has consumed all earlier input, so the buffer is reused.
  const std::size_t chunk =
      input_.empty() ? kFirstChunk : std::min(input_.size() * 2, kLargestChunk);
  if (input_.size() < chunk) input_.resize(chunk);
  // Near the end of the data fewer bytes than the chunk remain; want never exceeds left_.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, left_));
  if (source_->ReadAt(next_, want, input_.data()) != want) {
    ThrowDamaged("the file ends inside its data");
  }
  next_ += want;
  left_ -= want;
  inflater_->stream.next_in = input_.data();
  inflater_->stream.avail_in = static_cast<uInt>(want);
}

std::size_t ZipMember::Inflate(char* buffer, std::size_t size) {
  z_stream& z = inflater_->stream;
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  // avail_out is a uInt, so one request is capped at 1 GiB; the caller just gets fewer bytes.
  z.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
  const uInt wanted = z.avail_out;
  // The loop fills the whole request unless the stream ends first, refilling input whenever zlib
  // has used it up.
  while (z.avail_out > 0 && !ended_) {
    if (z.avail_in == 0 && left_ > 0) Refill();
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ended_ = true;
    } else if (result == Z_BUF_ERROR) {
      // Z_BUF_ERROR means no progress was possible; with no input left in the buffer or the file,
      // the stream stops short of its end.
      if (z.avail_in == 0 && left_ == 0) ThrowDamaged("its compressed data ends too early");
    } else if (result != Z_OK) {
      // zlib's msg, when set, describes the broken data more precisely than the fallback text.
      ThrowDamaged(z.msg != nullptr ? z.msg : "its compressed data cannot be inflated");
    }
  }
  return wanted - z.avail_out;
}

}  // namespace workbook
