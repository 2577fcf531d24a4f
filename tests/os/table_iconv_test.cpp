// The browser build's iconv (tables made from this machine's iconv) converts
// every set it knows as the C library does, both ways: the same output, the
// same stop at a sequence that does not convert or that the input ends
// inside, and the same after the callers skip a byte there.
#include "os/table_iconv.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "os/iconv_table_builder.h"
#include "os/iconv_table_names.h"

namespace {

// What a conversion did: its output, and where it stopped and why, run
// again after each stop one byte further, with what it held written out at
// each stop and at the end, as the program's callers do; through an output
// of `room` bytes at a time (4 holds any character).
std::string Trace(
    const std::string& input, std::size_t room,
    const std::function<std::size_t(char**, std::size_t*, char**, std::size_t*)>& step) {
  std::string trace;
  std::string in = input;
  char* src = in.data();
  std::size_t left = in.size();
  char buffer[64];
  const auto writeHeld = [&] {
    char* dst = buffer;
    std::size_t space = sizeof buffer;
    if (step(nullptr, nullptr, &dst, &space) == static_cast<std::size_t>(-1)) trace += "<flush>";
    trace.append(buffer, static_cast<std::size_t>(dst - buffer));
  };
  while (true) {
    char* dst = buffer;
    std::size_t space = room;
    errno = 0;
    const std::size_t rc = step(&src, &left, &dst, &space);
    trace.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    writeHeld();
    trace += errno == EILSEQ ? "<EILSEQ at " : "<EINVAL at ";
    trace += std::to_string(src - in.data()) + ">";
    if (left == 0) break;
    ++src;
    --left;
  }
  writeHeld();
  return trace;
}

std::string LibraryTrace(const char* to, const char* from, const std::string& input,
                         std::size_t room = 64) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  const std::string trace =
      Trace(input, room, [&](char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
        return iconv(cd, in, inLeft, out, outLeft);
      });
  iconv_close(cd);
  return trace;
}

std::string TableTrace(const char* to, const char* from, const std::string& input,
                       std::size_t room = 64) {
  // Each table the site has made once, and read back from its file's bytes
  // as the browser reads it.
  const auto load = [](const std::string& name) -> std::shared_ptr<const os::IconvTable> {
    static std::map<std::string, std::shared_ptr<const os::IconvTable>> made;
    const auto& names = os::TableNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return nullptr;
    auto& table = made[name];
    if (!table) {
      const auto built = os::BuildIconvTable(name);
      auto read = std::make_shared<os::IconvTable>();
      if (built && read->Read(built->Bytes())) table = read;
    }
    return table;
  };
  const auto cd = os::TableIconv::Open(to, from, load);
  EXPECT_TRUE(cd) << from << " to " << to;
  if (!cd) return {};
  return Trace(input, room, [&](char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
    return cd->Convert(in, inLeft, out, outLeft);
  });
}

void PutUtf16(std::string& out, std::uint32_t cp) {
  const auto unit = [&](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  if (cp < 0x10000) {
    unit(cp);
  } else {
    unit(0xD800 + ((cp - 0x10000) >> 10));
    unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
}

// Texts in the set: runs of its own characters with stray bytes and cut
// sequences among them; and texts to write into it: its characters, others,
// lone surrogates.
struct Samples {
  std::vector<std::string> encoded, utf16;
};

Samples SamplesOf(const std::string& set) {
  Samples samples;
  std::mt19937 random(std::hash<std::string>{}(set));
  const auto table =
      os::BuildIconvTable(os::TableNameOf(set).empty() ? "UTF-8" : os::TableNameOf(set));
  std::vector<std::uint32_t> indexes, codePoints;
  if (table) {
    for (const auto& run : table->contents().decode)
      for (std::uint32_t k = 0; k < run.count; ++k) indexes.push_back(run.from + k);
    for (const auto& run : table->contents().encode)
      for (std::uint32_t k = 0; k < run.count; ++k) codePoints.push_back(run.from + k);
  }
  for (int text = 0; text < 300; ++text) {
    std::string bytes, wide;
    const int length = 1 + static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) {
      const unsigned pick = random() % 10;
      if (pick < 6 && !indexes.empty()) {
        unsigned char s[4];
        const std::size_t n = os::IconvTable::SequenceOf(indexes[random() % indexes.size()], s);
        bytes.append(reinterpret_cast<char*>(s), pick == 0 && n > 1 ? n - 1 : n);  // some cut
      } else {
        bytes += static_cast<char>(random() % 256);
      }
      if (pick < 6 && !codePoints.empty())
        PutUtf16(wide, codePoints[random() % codePoints.size()]);
      else if (pick < 8)
        PutUtf16(wide, random() % 0xD800);
      else if (pick < 9 && (table == std::nullopt || codePoints.back() > 0xFFFF))
        PutUtf16(wide, 0x10000 + random() % 0x100000);
      else
        PutUtf16(wide, 0xD800 + random() % 0x800);  // a lone surrogate
    }
    samples.encoded.push_back(bytes);
    samples.utf16.push_back(wide);
  }
  // Every character of a small set, whole.
  if (indexes.size() <= 256) {
    std::string all;
    for (const std::uint32_t index : indexes) {
      unsigned char s[4];
      all.append(reinterpret_cast<char*>(s), os::IconvTable::SequenceOf(index, s));
    }
    samples.encoded.push_back(all);
  }
  return samples;
}

std::string Hex(const std::string& s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x ", c);
    out += b;
  }
  return out;
}

std::vector<std::string> EverySet() {
  std::vector<std::string> sets(os::TableNames().begin(), os::TableNames().end());
  for (const char* alias :
       {"GBK", "UHC", "BIG5", "BIG-5", "MAC-UK", "US-ASCII", "ANSI_X3.4-1968", "SJIS", "EUC-CN",
        "LATIN1", "ISO8859-1", "windows-1252", "cp1251", "MAC"})
    sets.emplace_back(alias);
  return sets;
}

TEST(TableIconv, ConvertsEverySetAsTheCLibraryDoes) {
  for (const std::string& set : EverySet()) {
    SCOPED_TRACE(set);
    const Samples samples = SamplesOf(set);
    for (const char* unicode : {"UTF-16LE", "UTF-8"}) {
      for (const std::string& text : samples.encoded) {
        for (const std::size_t room : {4, 64})
          ASSERT_EQ(TableTrace(unicode, set.c_str(), text, room),
                    LibraryTrace(unicode, set.c_str(), text, room));
      }
    }
    for (const std::string& text : samples.utf16)
      ASSERT_EQ(TableTrace(set.c_str(), "UTF-16LE", text),
                LibraryTrace(set.c_str(), "UTF-16LE", text))
          << Hex(text);
  }
}

TEST(TableIconv, ConvertsTheUnicodeFormsAsTheCLibraryDoes) {
  const Samples samples = SamplesOf("UTF-8");
  std::vector<std::string> utf8 = samples.encoded;
  for (const char* text : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                           "\xF0\x9F\x98", "\xE2\x82", "a\xC3", "\xF5\x80\x80\x80", "\xE2\x82\xAC"})
    utf8.emplace_back(text);
  for (const std::string& text : utf8) {
    for (const char* to : {"UTF-16LE", "UTF-16BE", "UTF-32LE"})
      EXPECT_EQ(TableTrace(to, "UTF-8", text), LibraryTrace(to, "UTF-8", text))
          << to << " " << Hex(text);
  }
  std::vector<std::string> utf16 = samples.utf16;
  utf16.emplace_back("\x00\xD8", 2);          // a high surrogate where the text ends
  utf16.emplace_back("A", 1);                 // half a unit
  utf16.emplace_back("\x3D\xD8\x00\xDE", 4);  // a pair
  for (const std::string& text : utf16) {
    for (const char* to : {"UTF-8", "UTF-16BE", "UTF-32LE"})
      EXPECT_EQ(TableTrace(to, "UTF-16LE", text), LibraryTrace(to, "UTF-16LE", text)) << to;
  }
}

TEST(TableIconv, AnUnknownSetOrAMissingTableIsNotOpened) {
  const auto none = [](const std::string&) -> std::shared_ptr<const os::IconvTable> {
    return nullptr;
  };
  errno = 0;
  EXPECT_FALSE(os::TableIconv::Open("UTF-8", "EBCDIC-US", none));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(os::TableIconv::Open("UTF-8", "KOI8-U", none));
  EXPECT_TRUE(os::TableIconv::Open("UTF-16LE", "UTF-8", none));  // no table needed
}

TEST(TableIconv, ADamagedTableFileIsNotRead) {
  const std::string good = os::BuildIconvTable("CP1255")->Bytes();
  os::IconvTable table;
  EXPECT_TRUE(table.Read(good));
  std::string cut = good.substr(0, good.size() - 12);
  EXPECT_FALSE(table.Read(cut));
  std::string unsorted = good;
  std::swap_ranges(unsorted.begin() + 56, unsorted.begin() + 68, unsorted.begin() + 68);
  EXPECT_FALSE(table.Read(unsorted));
  std::string pastTheEnd = good;
  pastTheEnd[56 + 8] = '\xFF';  // the first run's count
  pastTheEnd[56 + 11] = '\x7F';
  EXPECT_FALSE(table.Read(pastTheEnd));
  EXPECT_FALSE(table.Read("ZIT1"));
}

}  // namespace
