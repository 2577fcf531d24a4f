#include "os/iconv_table_builder.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace os {
namespace {

// One iconv descriptor, reset before each character.
class Descriptor {
 public:
  Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Descriptor() {
    if (ok()) iconv_close(cd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // What one call of the C library does with [in, in + n) from a fresh
  // state: the bytes it wrote, how many it left unread, and errno when it
  // failed (else 0); `ended` writes what it holds at the end too.
  struct Step {
    std::vector<unsigned char> written;
    std::size_t unread;
    int error;
  };
  Step Run(const unsigned char* in, std::size_t n, bool ended) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::vector<unsigned char> input(in, in + n);
    Step step{std::vector<unsigned char>(16), n, 0};
    char* src = reinterpret_cast<char*>(input.data());
    char* dst = reinterpret_cast<char*>(step.written.data());
    std::size_t dstLeft = step.written.size();
    if (iconv(cd_, &src, &step.unread, &dst, &dstLeft) == static_cast<std::size_t>(-1))
      step.error = errno;
    else if (ended && iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
      step.error = errno;
    step.written.resize(step.written.size() - dstLeft);
    return step;
  }

  // Converts all of [in, in + n) in one go; the bytes written, or nothing
  // when it fails or leaves input.
  std::optional<std::vector<unsigned char>> Convert(const unsigned char* in, std::size_t n) {
    Step step = Run(in, n, true);
    if (step.error != 0 || step.unread > 0) return std::nullopt;
    return std::move(step.written);
  }
  // Whether the C library reads all of [in, in + n) and writes nothing yet.
  bool HoldsBack(const unsigned char* in, std::size_t n) {
    const Step step = Run(in, n, false);
    return step.error == 0 && step.unread == 0 && step.written.empty();
  }
  // Whether the C library takes [in, in + n) for the start of a sequence.
  bool Incomplete(const unsigned char* in, std::size_t n) {
    const Step step = Run(in, n, false);
    return step.error == EINVAL && step.unread == n;
  }

 private:
  iconv_t cd_;
};

// Adds a pair to the runs, extending the last run when it follows on (a
// run of partial sequences has a `to` of 0 throughout).
void Add(std::vector<IconvTable::Run>& runs, std::uint32_t from, std::uint32_t to) {
  if (!runs.empty()) {
    IconvTable::Run& last = runs.back();
    if (from == last.from + last.count && (to == 0 ? last.to == 0 : to == last.to + last.count)) {
      ++last.count;
      return;
    }
  }
  runs.push_back({from, to, 1});
}

}  // namespace

std::optional<IconvTable> BuildIconvTable(const std::string& charset) {
  Descriptor decoder("UTF-32LE", charset.c_str()), encoder(charset.c_str(), "UTF-32LE");
  if (!decoder.ok() || !encoder.ok()) return std::nullopt;

  IconvTable::Contents table;
  // The code points bytes stand for, read in one go.
  const auto decodeAll = [&](const unsigned char* s, std::size_t n) {
    std::vector<std::uint32_t> points;
    if (const auto out = decoder.Convert(s, n)) {
      for (std::size_t k = 0; k + 4 <= out->size(); k += 4)
        points.push_back((*out)[k] | (*out)[k + 1] << 8 | (*out)[k + 2] << 16 |
                         std::uint32_t{(*out)[k + 3]} << 24);
    }
    return points;
  };
  const auto decodeOne = [&](const unsigned char* s, std::size_t n) {
    const std::vector<std::uint32_t> points = decodeAll(s, n);
    return points.size() == 1 ? points[0] : IconvTable::kNone;
  };
  std::uint32_t single[256];
  bool beyondBmp = false, multiByte = false;
  const auto decodeIndex = [&](std::uint32_t index) {
    unsigned char s[4];
    const std::size_t n = IconvTable::SequenceOf(index, s);
    if (n > 1 && single[s[0]] != IconvTable::kNone) return;  // a character alone starts nothing
    const std::uint32_t cp = decodeOne(s, n);
    if (n == 1) single[s[0]] = cp;
    if (cp == IconvTable::kNone) return;
    beyondBmp |= cp > 0xFFFF;
    multiByte |= n > 1;
    Add(table.decode, index, cp);
  };
  for (std::uint32_t index = 0; index < IconvTable::kThreeBytes; ++index) decodeIndex(index);
  // The longer forms only where the set has them (EUC-JP's JIS X 0212,
  // GB18030's four bytes): trying every one costs.
  const unsigned char three[] = {0x8F, 0xB0, 0xA1}, four[] = {0x81, 0x30, 0x81, 0x30};
  if (decodeOne(three, 3) != IconvTable::kNone) {
    for (std::uint32_t index = IconvTable::kThreeBytes; index < IconvTable::kFourBytes; ++index)
      decodeIndex(index);
  }
  if (decodeOne(four, 4) != IconvTable::kNone) {
    for (std::uint32_t index = IconvTable::kFourBytes; index < IconvTable::kEnd; ++index)
      decodeIndex(index);
  }

  // What the C library takes for the start of a longer sequence.
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char one[] = {static_cast<unsigned char>(b)};
    table.leads[b] = single[b] == IconvTable::kNone && decoder.Incomplete(one, 1);
    if (!table.leads[b] || b < 0x80) continue;
    for (unsigned c = 0; c < 256; ++c) {
      const unsigned char two[] = {static_cast<unsigned char>(b), static_cast<unsigned char>(c)};
      if (decoder.Incomplete(two, 2)) Add(table.partial, IconvTable::IndexOf(two, 2), 0);
    }
  }

  // Letters and marks a single-byte set reads as one character, and the
  // results that take a further mark (CP1255's shin, dagesh and shin dot).
  std::vector<std::uint32_t> held;
  if (!multiByte) {
    for (unsigned x = 0; x < 256; ++x) {
      const unsigned char one[] = {static_cast<unsigned char>(x)};
      if (single[x] != IconvTable::kNone && decoder.HoldsBack(one, 1)) held.push_back(single[x]);
    }
    for (unsigned x = 0; x < 256; ++x) {
      for (unsigned y = 0; y < 256; ++y) {
        if (single[x] == IconvTable::kNone || single[y] == IconvTable::kNone) continue;
        const unsigned char pair[] = {static_cast<unsigned char>(x), static_cast<unsigned char>(y)};
        const std::uint32_t result = decodeOne(pair, 2);
        if (result == IconvTable::kNone) continue;
        table.compositions.push_back({single[x], single[y], result});
        if (decoder.HoldsBack(pair, 2)) held.push_back(result);
        for (unsigned z = 0; z < 256; ++z) {
          if (single[z] == IconvTable::kNone) continue;
          const unsigned char triple[] = {pair[0], pair[1], static_cast<unsigned char>(z)};
          const std::uint32_t further = decodeOne(triple, 3);
          if (further != IconvTable::kNone)
            table.compositions.push_back({result, single[z], further});
        }
      }
    }
    std::sort(table.compositions.begin(), table.compositions.end(),
              [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first < b.first : a.second < b.second;
              });
    table.compositions.erase(std::unique(table.compositions.begin(), table.compositions.end(),
                                         [](const auto& a, const auto& b) {
                                           return a.first == b.first && a.second == b.second;
                                         }),
                             table.compositions.end());
  }

  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  for (const std::uint32_t cp : held) Add(table.held, cp, 0);

  const std::uint32_t lastCodePoint = beyondBmp ? 0x10FFFF : 0xFFFF;
  for (std::uint32_t cp = 0; cp <= lastCodePoint; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const unsigned char in[4] = {static_cast<unsigned char>(cp),
                                 static_cast<unsigned char>(cp >> 8),
                                 static_cast<unsigned char>(cp >> 16), 0};
    const auto out = encoder.Convert(in, 4);
    if (!out || out->empty() || out->size() > 4) continue;
    const std::uint32_t index = IconvTable::IndexOf(out->data(), out->size());
    if (index != IconvTable::kNone) {
      Add(table.encode, cp, index);
    } else {  // a letter and a mark (CP1258's "A" and its acute for U+00C1)
      IconvTable::Written written{cp, static_cast<std::uint32_t>(out->size()), {}};
      std::copy(out->begin(), out->end(), written.bytes.begin());
      table.written.push_back(written);
    }
  }
  return IconvTable(std::move(table));
}

}  // namespace os
