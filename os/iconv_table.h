#pragma once
// A character set as a table, for the browser build, whose C library
// converts only a few: which code point each byte sequence stands for and
// which bytes each code point is written as, made from the build machine's
// iconv (os/make_iconv_tables.cpp), one file a set, and read back here.
//
// A sequence is named by its index: one byte b is b; two bytes from a lead
// byte of 0x80 or more are 256 + (lead - 0x80) * 256 + trail; EUC-JP's three
// (0x8F and two of 0x80 or more) follow, then GB18030's four (0x81-0xFE,
// 0x30-0x39, 0x81-0xFE, 0x30-0x39), counted in that order. Runs of
// consecutive indexes stand for consecutive code points. Beside them: what
// the C library takes for the start of a longer sequence when a text ends
// there (the lead bytes, and the two-byte starts of the longer forms), the
// pairs of characters it reads as one (CP1255's and CP1258's base letters
// and marks) and the letters it holds back for them, and the code points it
// writes as bytes no index names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

class IconvTable {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // Where the sequences of each length start, and the end of all.
  static constexpr std::uint32_t kTwoBytes = 256;
  static constexpr std::uint32_t kThreeBytes = kTwoBytes + 128 * 256;
  static constexpr std::uint32_t kFourBytes = kThreeBytes + 128 * 128;
  static constexpr std::uint32_t kEnd = kFourBytes + 126 * 10 * 126 * 10;

  struct Run {
    std::uint32_t from;   // the first index (decoding) or code point (encoding)
    std::uint32_t to;     // what it stands for (0 in a run of partial sequences)
    std::uint32_t count;  // how many follow one another
  };
  struct Composition {
    std::uint32_t first, second, result;
  };
  struct Written {  // a code point written as bytes that no index names
    std::uint32_t codePoint;
    std::uint32_t length;
    std::array<unsigned char, 4> bytes;
  };
  struct Contents {
    std::vector<Run> decode, encode, partial;
    std::vector<Run> held;  // code points held back until the next character
    std::array<bool, 256> leads{};
    std::vector<Composition> compositions;  // sorted by first, then second
    std::vector<Written> written;           // sorted by code point
  };

  IconvTable() = default;
  explicit IconvTable(Contents contents);
  // Reads a table file's bytes; false when they are not one.
  bool Read(std::string_view bytes);
  std::string Bytes() const;
  const Contents& contents() const { return c_; }

  // Decodes the sequence at [in, in + left): its code point and length;
  // length 0 when the bytes end inside a sequence, kNone as the code point
  // when it stands for none.
  struct Decoded {
    std::uint32_t codePoint;
    std::size_t length;
  };
  Decoded Decode(const unsigned char* in, std::size_t left) const;
  // The character that first and second are read as together, or kNone;
  // whether the C library holds a character back to see what follows.
  std::uint32_t Compose(std::uint32_t first, std::uint32_t second) const;
  bool HoldsBack(std::uint32_t codePoint) const { return Find(c_.held, codePoint) != kNone; }
  // Writes the code point's bytes to out (4 bytes of room); their count, or
  // 0 when the set has no such character.
  std::size_t Encode(std::uint32_t codePoint, unsigned char* out) const;

  // Sequences and their indexes.
  static std::uint32_t IndexOf(const unsigned char* sequence, std::size_t length);
  static std::size_t SequenceOf(std::uint32_t index, unsigned char* out);

 private:
  static std::uint32_t Find(const std::vector<Run>& runs, std::uint32_t key);
  // Whether the text's last `left` bytes may begin a sequence.
  bool Partial(const unsigned char* in, std::size_t left) const;

  Contents c_;
  bool fourBytes_ = false;  // the set has GB18030's four-byte form
};

}  // namespace os
