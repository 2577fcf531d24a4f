// zembra-tp show, diff and export on TP files, and the round trip
// export -> build over thousands of generated images.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <sstream>

#include "cli/commands.h"
#include "image/FlashInfoDecoder.h"
#include "image/FlashInfoImage.h"
#include "report/LogStd.h"
#include "support/channel_workbook.h"
#include "support/temp_dir.h"

namespace {

using namespace test_support;
using zembra_cli::TpFileOptions;

class TpFiles : public ::testing::Test {
 protected:
  void SetUp() override { report_testing::ResetReportState(dir_.dir()); }
  void TearDown() override { report_testing::ResetReportState(""); }

  // The temporary ofstream is closed at the end of the statement, so the file is complete before
  // its path is returned.
  std::string WriteTp(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Clears both streams first, so each assertion sees only what this one command wrote; the
  // command's exit code is returned.
  template <typename F>
  int Run(F&& command) {
    out_.str("");
    err_.str("");
    return command(out_, err_);
  }

  TempDir dir_;
  std::ostringstream out_, err_;
};

// Satellite 1 owns TPs 1 and 2, satellite 2 starts at TP 3 with a count of 0, and TP 0 belongs to
// no satellite. The records take 2×18 + 3×4 = 48 bytes.
const std::string kImage =
    ImageBytes({{9750, 10600, 1, 2, "Astra 1KR"}, {5150, 5150, 3, 0, "Asia"}},
               {{3840, 'H', 27500}, {10729, 'V', 22000}, {11720, 'H', 27500}});

TEST_F(TpFiles, ShowListsSatellitesTheirTpsAndTheFindings) {
  const std::string path = WriteTp("a.bin", kImage);
  EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunShow(path, {}, o, e); }),
            zembra_cli::kOk);
  EXPECT_EQ(out_.str(), path +
                            ": 2 satellites, 3 TPs, 48 of 2016 record bytes used\n"
                            "  1  LO  9750/10600  TPs 1-2 (2)  Astra 1KR\n"
                            "       10729 V 22000\n"
                            "       11720 H 27500\n"
                            "  2  LO  5150/ 5150  TPs 3-3 (0)  Asia\n"
                            "TPs that belong to no satellite:\n"
                            "    0   3840 H 27500\n"
                            "Valid.\n");
  std::string broken = kImage;
  // A local frequency of 0 lies outside 5000 to 11300, so show fails with kImportFailed and
  // reports the finding at offset 32.
  broken[32] = broken[33] = 0;  // satellite 1's first local frequency
  const std::string bad = WriteTp("bad.bin", broken);
  TpFileOptions json;
  json.json = true;
  EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunShow(bad, json, o, e); }),
            zembra_cli::kImportFailed);
  EXPECT_NE(out_.str().find("\"valid\": false"), std::string::npos);
  EXPECT_NE(out_.str().find("{\"offset\": 32, \"message\": \"satellite 1: local frequency 1 0 is "
                            "outside 5000 to 11300\"}"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find(
                "\"unassignedTps\": [{\"index\": 0, \"tp\": {\"fre\": 3840, \"polar\": \"H\", "
                "\"symbolRate\": 27500}}]"),
            std::string::npos);
  // A path that does not exist is a usage error, not a failed import.
  EXPECT_EQ(
      Run([&](auto& o, auto& e) { return zembra_cli::RunShow(dir_.dir() + "none.bin", {}, o, e); }),
      zembra_cli::kUsageError);
}

// A name in a TP file is bytes: ESC, BEL and bytes that are no character
// reach the terminal escaped, in text and JSON alike.
TEST_F(TpFiles, NamesThatCouldDriveTheTerminalAreEscaped) {
  // The name is ESC, a control sequence, BEL and the lone byte 0xE9, which is not UTF-8 on its
  // own.
  const std::string hostile = ImageBytes({{9750, 10600, 0, 0, "\x1b[2J\x07\xe9"}}, {});
  const std::string path = WriteTp("esc.bin", hostile);
  EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunShow(path, {}, o, e); }),
            zembra_cli::kOk);
  // In text output each of these bytes appears as \xNN.
  EXPECT_NE(out_.str().find("(0)  \\x1b[2J\\x07\\xe9\n"), std::string::npos) << out_.str();
  TpFileOptions json;
  json.json = true;
  Run([&](auto& o, auto& e) { return zembra_cli::RunShow(path, json, o, e); });
  // In JSON the backslash of each \xNN is escaped again, so the output contains \\x1b.
  EXPECT_NE(out_.str().find("\"name\": \"\\\\x1b[2J\\\\x07\\\\xe9\""), std::string::npos)
      << out_.str();
  const std::string plain = WriteTp("plain.bin", kImage);
  Run([&](auto& o, auto& e) { return zembra_cli::RunDiff(plain, path, {}, o, e); });
  // Diff prints the name escaped as well: no raw ESC byte reaches the output.
  EXPECT_EQ(out_.str().find('\x1b'), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("\\x1b[2J"), std::string::npos) << out_.str();
}

// A file that is no TP file at all (another size, no "info" mark) is said
// to be one, with its first findings, and its bytes are not dumped.
TEST_F(TpFiles, ShowSaysWhenAFileIsNoTpFile) {
  std::string unmarked = kImage;
  // Only the mark is changed and the size stays 2048 bytes, so the missing mark alone is reported.
  unmarked[0] = 'I';
  const struct {
    std::string bytes, says;
  } cases[] = {
      {unmarked, "the file does not start with \"info\""},
      {std::string(5000, '\x1b'), "the file has 5000 bytes, not 2048"},
  };
  for (const auto& c : cases) {
    const std::string path = WriteTp("odd.bin", c.bytes);
    EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunShow(path, {}, o, e); }),
              zembra_cli::kImportFailed);
    // In text mode stdout stays empty and stderr starts with the reason; find returning 0 means
    // the message begins at the very first character.
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str().find("zembra-tp: '" + path + "' is not a TP file: " + c.says), 0u)
        << err_.str();
    TpFileOptions json;
    json.json = true;
    EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunShow(path, json, o, e); }),
              zembra_cli::kImportFailed);
    // The JSON form still writes a whole document: "valid" is false and the satellite list is
    // empty.
    EXPECT_NE(out_.str().find("\"valid\": false,"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("\"satellites\": [\n  ]"), std::string::npos) << out_.str();
  }
}

TEST_F(TpFiles, DiffSaysWhatChangedBySatellite) {
  const std::string before = WriteTp("old.bin", kImage);
  // Comparing a file with itself prints nothing and returns kOk; any difference makes diff return
  // kImportFailed.
  EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunDiff(before, before, {}, o, e); }),
            zembra_cli::kOk);
  EXPECT_EQ(out_.str(), "");
  // Satellite 1's second local frequency changes, TP 10729 V gets a new symbol rate, and 11720 H
  // is replaced by 11000 V. Satellite 2 is renamed and its count goes from 0 to 1, gaining TP 4000
  // H 1000.
  const std::string after = WriteTp(
      "new.bin",
      ImageBytes(
          {{9750, 10700, 1, 2, "Astra 1KR"}, {5150, 5150, 3, 1, "Hot Bird"}},
          {{3840, 'H', 27500}, {10729, 'V', 27500}, {11000, 'V', 27500}, {4000, 'H', 1000}}));
  EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunDiff(before, after, {}, o, e); }),
            zembra_cli::kImportFailed);
  EXPECT_EQ(out_.str(),
            "Satellite changed: Astra 1KR (1)\n"
            "  local frequencies 9750/10600 -> 9750/10700\n"
            "  TP 10729 V: symbol rate 22000 -> 27500\n"
            "  TP removed: 11720 H 27500\n"
            "  TP added: 11000 V 27500\n"
            "Satellite changed: Hot Bird (2)\n"
            "  name Asia -> Hot Bird\n"
            "  TP added: 4000 H 1000\n");
}

// TP-file inputs are read only when they are regular files: a folder, a
// pipe or a device is refused at once (never a hang, never "0 bytes"), and
// diff refuses to compare a file that is no valid TP file.
TEST_F(TpFiles, InputsThatAreNoTpFileAreRefusedWithTheReason) {
  const std::string good = WriteTp("good.bin", kImage);
  const std::string fifo = dir_.dir() + "pipe.bin";
  // Opening a pipe that has no writer blocks, so the test would hang if a command opened it
  // instead of refusing it first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path, says;
  } cases[] = {
      {dir_.dir() + "none.bin", "there is no file of that name"},
      {dir_.path().string(), "it is a folder, not a file"},
      {fifo, "it is not a file (a device, a pipe or a socket)"},
      {"/dev/zero", "it is not a file (a device, a pipe or a socket)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Show, diff (with the bad path as the second input) and export must each print this exact
    // message and return kUsageError.
    const std::string says = "zembra-tp: cannot read '" + c.path + "': " + c.says + "\n";
    EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunShow(c.path, {}, o, e); }),
              zembra_cli::kUsageError);
    EXPECT_EQ(err_.str(), says);
    EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunDiff(good, c.path, {}, o, e); }),
              zembra_cli::kUsageError);
    EXPECT_EQ(err_.str(), says);
    EXPECT_EQ(Run([&](auto& o, auto& e) {
                return zembra_cli::RunExport(c.path, dir_.dir() + "out.xlsx", {}, o, e);
              }),
              zembra_cli::kUsageError);
    EXPECT_EQ(err_.str(), says);
  }
  // The first 1000 bytes of a good image form a regular file that is not a valid TP file; diff
  // refuses it as a usage error and prints nothing on stdout.
  const std::string cut = WriteTp("cut.bin", kImage.substr(0, 1000));
  EXPECT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunDiff(good, cut, {}, o, e); }),
            zembra_cli::kUsageError);
  EXPECT_EQ(err_.str().find("zembra-tp: '" + cut + "' is not a valid TP file: "), 0u) << err_.str();
  EXPECT_EQ(out_.str(), "");
}

TEST_F(TpFiles, ExportRefusesNamesTheImportCannotGiveBack) {
  const std::string path =
      WriteTp("names.bin",
              ImageBytes({{9750, 10600, 0, 0, "trailing "}, {9750, 10600, 0, 0, "\xff\xfe"}}, {}));
  EXPECT_EQ(Run([&](auto& o, auto& e) {
              return zembra_cli::RunExport(path, dir_.dir() + "out.xlsx", {}, o, e);
            }),
            zembra_cli::kImportFailed);
  EXPECT_EQ(err_.str(),
            "Error: the name of satellite 1 cannot be written: it ends in white space, which the "
            "import drops\n"
            "Error: the name of satellite 2 cannot be written: its bytes are no text in UTF-8\n");
  // When any name is refused, no workbook is left behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.xlsx"));
}

// Generated images within every rule of the import, with names of 0 to 15
// bytes of ASCII and non-ASCII characters.
struct Generated {
  std::vector<SatelliteInfo> satellites;
  std::vector<TpInfo> tps;
  // Becomes false when any stored name is one that export must refuse.
  bool representable = true;
};

// The lead byte sets the length: below 0x80 is one byte, 110xxxxx two, 1110xxxx three. Anything
// else, such as a stray continuation byte or a four-byte lead, fails. Each following byte must be
// 10xxxxxx, as in "ü" = C3 BC.
bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

Generated Generate(std::mt19937& random) {
  // Returns low or high one time in ten each, and otherwise a uniform value in [low, high], so the
  // bounds come up often.
  auto pick = [&](int low, int high) {
    const int r = static_cast<int>(random() % 10);
    if (r == 0) return low;
    if (r == 1) return high;
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };
  // Mostly ASCII: a name cut inside a character, or ending in a blank, is
  // one the export must refuse, and those should stay the minority.
  const char* pieces[] = {"A", "z", "7", "B", "s", "#", "-", ".",
                          "S", "t", "a", "r", " ", "ü", "中"};
  // Most images keep to ASCII without blanks; the rest mix in blanks and
  // multi-byte characters.
  const std::size_t pool = random() % 10 < 7 ? 12 : std::size(pieces);
  Generated g;
  auto addTp = [&] {
    TpInfo t;
    // The frequency stays within 1200 to 14500, the polarity is 0 or 1, and the symbol rate within
    // 1 to 45000: all within the import's bounds.
    t.setFreAndPolar(static_cast<std::uint16_t>(pick(1200, 14500)),
                     static_cast<std::uint8_t>(random() % 2));
    t.setSymbolRate(static_cast<std::uint16_t>(pick(1, 45000)));
    g.tps.push_back(t);
  };
  auto used = [&] {
    // Each satellite record takes 18 bytes and each TP 4, matching the 48 bytes that show reports
    // for kImage.
    return 18 * static_cast<int>(g.satellites.size()) + 4 * static_cast<int>(g.tps.size());
  };
  // Zero to two TPs come before the first satellite and stay unassigned.
  for (int n = static_cast<int>(random() % 3); n > 0; --n)
    addTp();  // TPs before the first satellite
  const int satellites = static_cast<int>(random() % 30);
  // A satellite is added only while the records stay at least 38 bytes short of 2000.
  for (int k = 0; k < satellites && used() + 38 < 2000; ++k) {
    SatelliteInfo s;
    s.setLocalFre1(static_cast<std::uint16_t>(pick(5000, 11300)));
    s.setLocalFre2(static_cast<std::uint16_t>(pick(5000, 11300)));
    // The satellite's TPs start at the current end of the TP list, so each satellite's TPs follow
    // one another.
    s.setTpIndex(static_cast<std::uint16_t>(g.tps.size()));
    std::string name;
    // The name grows by whole pieces until it reaches a target of 0 to 15 bytes, so a multi-byte
    // piece can overshoot the target.
    for (int bytes = static_cast<int>(random() % 16); static_cast<int>(name.size()) < bytes;) {
      name += pieces[random() % pool];
    }
    s.setSateName(name);
    // The stored name is read back and judged rather than the generated one, since the stored name
    // is what export sees.
    const std::string stored(s.sateName());
    if (!ValidUtf8(stored) || (!stored.empty() && stored.back() == ' ')) g.representable = false;
    g.satellites.push_back(s);
    int count = 0;
    // Up to 20 TPs are added while room remains; `count` records how many were actually added.
    for (int n = pick(0, 20); n > 0 && used() + 20 < 2000; --n, ++count) addTp();
    g.satellites.back().setTpCount(static_cast<std::uint16_t>(count));
  }
  // With no satellite, the leading TPs are dropped, since the import makes no TPs without a
  // satellite.
  if (g.satellites.empty()) g.tps.clear();  // the import makes no TPs without a satellite
  return g;
}

TEST_F(TpFiles, ExportThenBuildGivesTheSameImage) {
  // The fixed seed gives the same 2000 images on every run.
  std::mt19937 random(0x5A7E111);
  int roundTrips = 0;
  for (int i = 0; i < 2000; ++i) {
    const Generated g = Generate(random);
    std::vector<SatelliteInfo*> satellites;
    std::vector<TpInfo*> tps;
    // `g` is const, but the builder takes non-const pointers.
    for (auto& s : const_cast<std::vector<SatelliteInfo>&>(g.satellites)) satellites.push_back(&s);
    for (auto& t : const_cast<std::vector<TpInfo>&>(g.tps)) tps.push_back(&t);
    CBuffer image;
    ASSERT_TRUE(BuildFlashInfoImage(image, satellites, tps));
    const std::string bytes(reinterpret_cast<const char*>(image.m_pData), image.m_nSize);
    const std::string tpFile = WriteTp("in.bin", bytes);
    const std::string book = dir_.dir() + "back.xlsx";
    const std::string rebuilt = dir_.dir() + "back.bin";
    SCOPED_TRACE("case " + std::to_string(i));
    // Every generated image must be accepted by show as valid.
    ASSERT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunShow(tpFile, {}, o, e); }),
              zembra_cli::kOk)
        << out_.str();
    const int exported =
        Run([&](auto& o, auto& e) { return zembra_cli::RunExport(tpFile, book, {}, o, e); });
    // An image whose names cannot be written must be refused by export with kImportFailed, and the
    // round trip is skipped.
    if (!g.representable) {
      EXPECT_EQ(exported, zembra_cli::kImportFailed);
      continue;
    }
    ASSERT_EQ(exported, zembra_cli::kOk) << err_.str();
    ASSERT_EQ(Run([&](auto& o, auto& e) { return zembra_cli::RunBuild(book, rebuilt, o, e); }),
              zembra_cli::kOk)
        << err_.str();
    // Rebuilding from the exported workbook must give exactly the original bytes.
    ASSERT_EQ(ReadFileBytes(rebuilt), bytes);
    ++roundTrips;
  }
  // At least half of the 2000 images must complete the round trip, so the refused cases stay a
  // minority.
  EXPECT_GT(roundTrips, 1000);
}

}  // namespace
