#pragma once
// ZIP archives and OLE2 compound files written byte by byte, without a
// library: tests can set or break any field, and fuzz targets wrap their
// inputs in a container at almost no cost.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct RawMember {
  RawMember(std::string memberName, std::string memberData, bool deflate = false)
      : name(std::move(memberName)), data(std::move(memberData)), deflated(deflate) {}
  std::string name;
  std::string data;
  bool deflated = false;
  // Damage on purpose: bits flipped in the CRC-32 the headers state, and a
  // size they state instead of the data's.
  std::uint32_t crcFlip = 0;
  std::optional<std::uint64_t> claimedSize;
};

struct RawZipOptions {
  bool zip64 = false;   // sizes and offsets in ZIP64 extra fields and end records
  std::string comment;  // the archive comment after the end record
};

// The archive; centralAt, when given, receives where the central directory starts.
std::string RawZip(const std::vector<RawMember>& members, const RawZipOptions& options = {},
                   std::size_t* centralAt = nullptr);
// Points the directory entry of member `alias` at the local header of member
// `target`, so that both share one copy of the data (a non-ZIP64 archive).
void ShareMemberData(std::string& zip, std::size_t centralAt, const std::string& alias,
                     const std::string& target);

// A version 3 compound file whose root storage holds one stream, kept in
// regular sectors whatever its size (the header's mini-stream cutoff is 0).
std::string RawOle2(const std::string& streamName, const std::string& stream);

}  // namespace test_support
