/*
 * Maps byte sequences to dense indexes and back, and looks indexes and code points up in sorted
 * runs. Decode tries the byte alone, then lengths two to four through IndexOf and Find; it uses
 * the lead bytes and partial runs to tell a text cut inside a sequence from a bad byte. Encode
 * checks the written list before the encode runs and SequenceOf. Bytes writes the whole table as a
 * flat little-endian file. Read checks such bytes before it replaces the table, so a failed read
 * leaves the old one as it was.
 */
#include "os/iconv_table.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace os {
namespace {

constexpr std::uint32_t kCodePoints = 0x110000;
constexpr char kMagic[4] = {'Z', 'I', 'T', '2'};

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
  return b >= low && b <= high;
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k) & 0xFF);
}

std::uint32_t GetU32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

bool ByPair(const IconvTable::Composition& a, const IconvTable::Composition& b) {
  return std::tie(a.first, a.second) < std::tie(b.first, b.second);
}

}  // namespace

IconvTable::IconvTable(Contents contents) : c_(std::move(contents)) {
  // Runs are sorted, so the last decode run reaching past kFourBytes means the set has four-byte
  // sequences.
  fourBytes_ = !c_.decode.empty() && c_.decode.back().from + c_.decode.back().count > kFourBytes;
}

std::uint32_t IconvTable::IndexOf(const unsigned char* s, std::size_t length) {
  switch (length) {
    case 1:
      return s[0];
    case 2:
      // For example, 0xA4 0xA2 gives 256 + 36 * 256 + 162 = 9634; a lead below 0x80 gives kNone.
      return s[0] >= 0x80 ? kTwoBytes + (s[0] - 0x80u) * 256 + s[1] : kNone;
    case 3:
      return s[0] == 0x8F && s[1] >= 0x80 && s[2] >= 0x80
                 ? kThreeBytes + (s[1] - 0x80u) * 128 + (s[2] - 0x80u)
                 : kNone;
    case 4:
      if (!InRange(s[0], 0x81, 0xFE) || !InRange(s[1], 0x30, 0x39) || !InRange(s[2], 0x81, 0xFE) ||
          !InRange(s[3], 0x30, 0x39))
        return kNone;
      // For example, 0x81 0x30 0x81 0x30 is kFourBytes + 0 (49408), and 0x82 0x31 0x81 0x30 is
      // kFourBytes + 13860.
      return kFourBytes + (((s[0] - 0x81u) * 10 + (s[1] - 0x30u)) * 126 + (s[2] - 0x81u)) * 10 +
             (s[3] - 0x30u);
    default:
      return kNone;
  }
}

// Inverts IndexOf. out needs four bytes of room, and an index at or past kEnd writes nothing and
// returns 0.
std::size_t IconvTable::SequenceOf(std::uint32_t index, unsigned char* out) {
  if (index < kTwoBytes) {
    out[0] = static_cast<unsigned char>(index);
    return 1;
  }
  if (index < kThreeBytes) {
    index -= kTwoBytes;
    out[0] = static_cast<unsigned char>(0x80 + index / 256);
    out[1] = static_cast<unsigned char>(index % 256);
    return 2;
  }
  if (index < kFourBytes) {
    index -= kThreeBytes;
    out[0] = 0x8F;
    out[1] = static_cast<unsigned char>(0x80 + index / 128);
    out[2] = static_cast<unsigned char>(0x80 + index % 128);
    return 3;
  }
  if (index >= kEnd) return 0;
  index -= kFourBytes;
  // Digits come off from the last byte with radices 10, 126 and 10; offset 13860 writes 0x82 0x31
  // 0x81 0x30.
  out[3] = static_cast<unsigned char>(0x30 + index % 10);
  index /= 10;
  out[2] = static_cast<unsigned char>(0x81 + index % 126);
  index /= 126;
  out[1] = static_cast<unsigned char>(0x30 + index % 10);
  out[0] = static_cast<unsigned char>(0x81 + index / 10);
  return 4;
}

// Finds the last run starting at or before key. A run {from 100, to 0x4E00, count 5} answers
// 0x4E03 for key 103 and kNone for key 105.
std::uint32_t IconvTable::Find(const std::vector<Run>& runs, std::uint32_t key) {
  auto it = std::upper_bound(runs.begin(), runs.end(), key,
                             [](std::uint32_t k, const Run& run) { return k < run.from; });
  if (it == runs.begin()) return kNone;
  --it;
  return key - it->from < it->count ? it->to + (key - it->from) : kNone;
}

bool IconvTable::Partial(const unsigned char* in, std::size_t left) const {
  if (left == 1) return c_.leads[in[0]];
  // Of a four-byte form the C library judges nothing before the fourth.
  if (left == 2 || (left == 3 && fourBytes_)) return Find(c_.partial, IndexOf(in, 2)) != kNone;
  return false;
}

IconvTable::Decoded IconvTable::Decode(const unsigned char* in, std::size_t left) const {
  if (const std::uint32_t cp = Find(c_.decode, in[0]); cp != kNone) return {cp, 1};
  if (!c_.leads[in[0]]) return {kNone, 1};
  for (std::size_t length = 2; length <= 4; ++length) {
    // The text ends before this length: length 0 asks for more bytes when the rest may start a
    // sequence; otherwise one bad byte is skipped.
    if (length > left) return {kNone, Partial(in, left) ? std::size_t{0} : std::size_t{1}};
    const std::uint32_t index = IndexOf(in, length);
    if (const std::uint32_t cp = Find(c_.decode, index); index != kNone && cp != kNone)
      return {cp, length};
    if (length == 2 && !Partial(in, 2)) break;  // no longer sequence starts so
  }
  // A lead that no sequence of any length completes is one bad byte, so decoding resumes at the
  // next.
  return {kNone, 1};
}

std::uint32_t IconvTable::Compose(std::uint32_t first, std::uint32_t second) const {
  const Composition key{first, second, 0};
  const auto it = std::lower_bound(c_.compositions.begin(), c_.compositions.end(), key, ByPair);
  return it != c_.compositions.end() && it->first == first && it->second == second ? it->result
                                                                                   : kNone;
}

std::size_t IconvTable::Encode(std::uint32_t codePoint, unsigned char* out) const {
  const auto written =
      std::lower_bound(c_.written.begin(), c_.written.end(), codePoint,
                       [](const Written& w, std::uint32_t cp) { return w.codePoint < cp; });
  // Code points whose bytes have no index are found here first.
  if (written != c_.written.end() && written->codePoint == codePoint) {
    std::copy_n(written->bytes.begin(), written->length, out);
    return written->length;
  }
  const std::uint32_t index = Find(c_.encode, codePoint);
  return index == kNone ? 0 : SequenceOf(index, out);
}

// The layout is the magic, six counts, 32 bytes of lead bits, then 12 bytes per run, composition
// and written entry; Read expects this order.
std::string IconvTable::Bytes() const {
  std::string out(kMagic, sizeof kMagic);
  for (const std::size_t n : {c_.decode.size(), c_.encode.size(), c_.partial.size(), c_.held.size(),
                              c_.compositions.size(), c_.written.size()})
    PutU32(out, static_cast<std::uint32_t>(n));
  for (int b = 0; b < 256; b += 8) {
    unsigned char bits = 0;
    // Bit k of byte b/8 holds lead b+k; lead 0x8F lands in byte 17, bit 7.
    for (int k = 0; k < 8; ++k) bits |= static_cast<unsigned char>(c_.leads[b + k] << k);
    out += static_cast<char>(bits);
  }
  for (const auto* runs : {&c_.decode, &c_.encode, &c_.partial, &c_.held}) {
    for (const Run& run : *runs) {
      PutU32(out, run.from);
      PutU32(out, run.to);
      PutU32(out, run.count);
    }
  }
  for (const Composition& c : c_.compositions) {
    PutU32(out, c.first);
    PutU32(out, c.second);
    PutU32(out, c.result);
  }
  for (const Written& w : c_.written) {
    PutU32(out, w.codePoint);
    PutU32(out, w.length);
    out.append(reinterpret_cast<const char*>(w.bytes.data()), w.bytes.size());
  }
  return out;
}

bool IconvTable::Read(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  constexpr int kParts = 6;
  // The magic, six counts and the 256 lead bits take 4 + 24 + 32 = 60 bytes.
  constexpr std::size_t kHead = 4 + kParts * 4 + 32;
  if (bytes.size() < kHead || std::memcmp(p, kMagic, sizeof kMagic) != 0) return false;
  std::uint64_t counts[kParts], total = 0;
  for (int k = 0; k < kParts; ++k) total += counts[k] = GetU32(p + 4 + 4 * k);
  // The counts are summed in 64 bits so they cannot wrap; for example, 3 runs and 2 compositions
  // need exactly 60 + 60 = 120 bytes.
  if (bytes.size() != kHead + 12 * total) return false;
  Contents c;
  for (int b = 0; b < 256; ++b) c.leads[b] = (p[4 + kParts * 4 + b / 8] >> (b % 8) & 1) != 0;
  const unsigned char* at = p + kHead;
  // Sorted, not overlapping and within bounds (a toLimit of 0: runs that
  // only say which keys are in), or the lookups would answer wrongly.
  const auto runs = [&](std::vector<Run>& out, std::uint64_t n, std::uint64_t fromLimit,
                        std::uint64_t toLimit) {
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k, at += 12) {
      out[k] = {GetU32(at), GetU32(at + 4), GetU32(at + 8)};
      // A run is refused when it is empty, goes past fromLimit, has targets past toLimit (or a
      // nonzero to when toLimit is 0), or starts before the previous run ends.
      if (out[k].count == 0 || out[k].from + std::uint64_t{out[k].count} > fromLimit ||
          (toLimit == 0 ? out[k].to != 0 : out[k].to + std::uint64_t{out[k].count} > toLimit) ||
          (k > 0 && out[k - 1].from + std::uint64_t{out[k - 1].count} > out[k].from))
        return false;
    }
    return true;
  };
  if (!runs(c.decode, counts[0], kEnd, kCodePoints) ||
      !runs(c.encode, counts[1], kCodePoints, kEnd) ||
      !runs(c.partial, counts[2], kThreeBytes, 0) || !runs(c.held, counts[3], kCodePoints, 0))
    return false;
  c.compositions.resize(counts[4]);
  for (std::size_t k = 0; k < counts[4]; ++k, at += 12) {
    c.compositions[k] = {GetU32(at), GetU32(at + 4), GetU32(at + 8)};
    // Pairs must strictly increase for Compose's binary search, so duplicates are refused too.
    if (k > 0 && !ByPair(c.compositions[k - 1], c.compositions[k])) return false;
  }
  c.written.resize(counts[5]);
  for (std::size_t k = 0; k < counts[5]; ++k, at += 12) {
    Written& w = c.written[k];
    w = {GetU32(at), GetU32(at + 4), {at[8], at[9], at[10], at[11]}};
    // Each written entry needs one to four bytes, and code points must strictly rise for Encode's
    // binary search.
    if (w.length == 0 || w.length > 4 || (k > 0 && c.written[k - 1].codePoint >= w.codePoint))
      return false;
  }
  *this = IconvTable(std::move(c));
  return true;
}

}  // namespace os
