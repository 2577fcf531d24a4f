#include "workbook/xml_position.h"

#include <cstddef>
#include <cstring>

namespace workbook {
namespace {

// The continuation bytes (10xxxxxx) of eight bytes of UTF-8.
unsigned Continuations(std::uint64_t word) {
  // bit 7 of each byte: set for a continuation byte (bit 7 set, bit 6 clear)
  const std::uint64_t marks = word & ~(word << 1) & 0x8080808080808080u;
  return static_cast<unsigned>((marks >> 7) * 0x0101010101010101u >> 56);
}

// The characters of the UTF-8 in [p, end): every byte but the continuation
// bytes. This runs over every byte of a part, so it takes words, and skips
// 32 bytes of ASCII (most of a sheet) at a glance.
std::uint64_t CountCharacters(const char* p, const char* end) {
  auto count = static_cast<std::uint64_t>(end - p);
  std::uint64_t words[4];
  for (; end - p >= 32; p += 32) {
    std::memcpy(words, p, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) == 0) continue;
    for (const std::uint64_t word : words) count -= Continuations(word);
  }
  for (; end - p >= 8; p += 8) {
    std::memcpy(words, p, 8);
    count -= Continuations(words[0]);
  }
  for (; p < end; ++p) count -= (static_cast<unsigned char>(*p) & 0xC0) == 0x80;
  return count;
}

}  // namespace

void XmlPosition::Pass(const char* p, const char* end) {
  if (p == end) return;
  if (afterCr && *p == '\n') ++p;  // a CR LF the buffer cut in two
  afterCr = false;
  const char* lineStart = p;  // of the last line begun in [p, end)
  const auto newLine = [&](const char* at) {
    ++line;
    column = 0;
    lineStart = at + 1;
  };
  if (std::memchr(p, '\r', static_cast<std::size_t>(end - p)) == nullptr) {
    for (const char* at = p;
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))));
         ++at)
      newLine(at);
  } else {
    for (const char* at = p; at < end; ++at) {
      if (*at == '\n' || *at == '\r') {
        newLine(at);
        if (*at == '\r' && at + 1 < end && at[1] == '\n') lineStart = ++at + 1;
      }
    }
    afterCr = end[-1] == '\r';
  }
  column += CountCharacters(lineStart, end);
}

}  // namespace workbook
