// Narrowing and widening through the locale's character set.
#include <gtest/gtest.h>

#include "os/system.h"
#include "platform/codepage.h"
#include "support/posix_only.h"

namespace {

// On Windows narrow texts are in the ANSI code page; the characters of a
// path that the code page lacks ride as marks and come back whole.
TEST(Codepage, WindowsNarrowIsTheAnsiCodePageAndPathsSurviveIt) {
  if (!os::kWindows) GTEST_SKIP() << "Windows only";
  if (platform::NarrowCharset() != "CP1252") GTEST_SKIP() << "written for code page 1252";
  EXPECT_EQ(platform::NarrowFromWide(u"T\u00fcrksat \u4e2d"), "T\xfcrksat ?");
  const std::u16string name = u"C:\\Kan\u00e4le\\\u4e2d\u661f 6B.xlsx";
  const CString narrow = platform::NarrowFromWideLossless(name);
  EXPECT_EQ(narrow,
            "C:\\Kan\xe4le\\\x01"
            "4E2D\x01"
            "661F 6B.xlsx");
  EXPECT_EQ(platform::WideFromNarrowLossless(narrow), name);
  EXPECT_EQ(platform::NativePath(narrow).wstring(), L"C:\\Kan\u00e4le\\\u4e2d\u661f 6B.xlsx");
  EXPECT_EQ(platform::NarrowFromNative(platform::NativePath(narrow)), narrow);
}

TEST(Codepage, PlainCLocaleCountsAsUtf8) {
  SKIP_ON_WINDOWS("a C locale narrows to UTF-8");
  EXPECT_EQ(platform::NarrowCharset(), "UTF-8");
  EXPECT_EQ(platform::NarrowFromWide(u"Ku 中星 €"), "Ku 中星 €");
  EXPECT_EQ(platform::WideFromNarrow("Ku 中星 €"), u"Ku 中星 €");
  EXPECT_EQ(platform::NarrowFromWide(u"\U0001F4E1"), "\U0001F4E1");
}

TEST(Codepage, BrokenSequencesBecomeReplacementCharacters) {
  SKIP_ON_WINDOWS(
      "the narrow set is the locale's, here UTF-8; on Windows it is the ANSI code page");
  EXPECT_EQ(platform::WideFromNarrow("a\xff"
                                     "b"),
            u"a\uFFFDb");
  EXPECT_EQ(platform::WideFromNarrow("\xe4\xb8"), u"\uFFFD");
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(platform::NarrowFromWide(std::u16string_view(lone, 3)),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Codepage, OtherCharsetsReplaceWhatTheyCannotHold) {
  EXPECT_EQ(platform::NarrowFromWide(u"Türksat 中", "ISO-8859-1"), "T\xfcrksat ?");
  EXPECT_EQ(platform::NarrowFromWide(u"中星\U0001F4E1", "GBK"), "\xd6\xd0\xd0\xc7?");
  EXPECT_EQ(platform::WideFromNarrow("\xd6\xd0\xd0\xc7", "GBK"), u"中星");
  EXPECT_EQ(platform::WideFromNarrow("a\x81", "GBK"), u"a\uFFFD");
}

// glibc's CP1255 and CP1258 hold each letter back until they know whether
// a mark follows: the last letter of a text is there too (it was lost).
TEST(Codepage, TheLastLetterOfASetThatJoinsMarksIsKept) {
  EXPECT_EQ(platform::WideFromNarrow("\xF9\xE1", "CP1255"), u"\u05E9\u05D1");
#ifdef _WIN32
  // Windows keeps a mark as a character of its own.
  EXPECT_EQ(platform::WideFromNarrow("Vie\xF2t", "CP1258"), u"Vie\u0323t");
  EXPECT_EQ(platform::WideFromNarrow("A\xEC\xFF", "CP1258"), u"A\u0301\u00FF");
#else
  // glibc joins a letter and its mark.
  EXPECT_EQ(platform::WideFromNarrow("Vie\xF2t", "CP1258"), u"Vi\u1EB9t");
  EXPECT_EQ(platform::WideFromNarrow("A\xEC\xFF", "CP1258"), u"\u00C1\u00FF");
#endif
  // A byte that is no character, after a held letter, comes after it.
  EXPECT_EQ(platform::WideFromNarrow("\xE0\xFF\xE1", "CP1255"), u"\u05D0\uFFFD\u05D1");
}

// File names are bytes: every byte sequence goes to UTF-16 and back
// unchanged, and shows with what does not decode escaped.
TEST(Codepage, NamesSurviveTheWayToUtf16AndBackWhateverTheirBytes) {
  SKIP_ON_WINDOWS("file names are bytes");
  const std::string names[] = {"caf\xe9.xlsx",
                               "\xd6\xd0\xd0\xc7.xlsx",
                               "\xff\xfe\x80",
                               "\xe4\xb8",
                               "ok \xe4\xb8\xad",
                               "\xed\xa0\x80 surrogate",
                               std::string("nul\0inside", 10)};
  for (const std::string& name : names) {
    EXPECT_EQ(platform::NarrowFromWideLossless(platform::WideFromNarrowLossless(name)), name);
    for (const char* charset : {"UTF-8", "GBK", "ISO-8859-1"}) {
      EXPECT_EQ(platform::NarrowFromWideLossless(platform::WideFromNarrowLossless(name, charset),
                                                 charset),
                name)
          << charset;
    }
  }
  EXPECT_EQ(platform::WideFromNarrowLossless("\xd6\xd0\x81", "GBK"), u"中\xDC81");
  EXPECT_EQ(platform::DisplayUtf8(std::string_view("caf\xe9 \xe4\xb8\xad")), "caf\\xe9 中");
}

TEST(Codepage, PrintableEscapesControlsAndBytesThatAreNoCharacters) {
  SKIP_ON_WINDOWS(
      "the narrow set is the locale's, here UTF-8; on Windows it is the ANSI code page");
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\x1b[31mred\x07", "\\x1b[31mred\\x07"},
      {"tab\tline\nret\rdel\x7f", "tab\\x09line\\x0aret\\x0ddel\\x7f"},
      {"c1 \xc2\x9b", "c1 \\x9b"},
      {"\xe9t\xe9", "\\xe9t\\xe9"},
      {"Ku 中星 €", "Ku 中星 €"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Printable(c.in), c.out) << c.in;
}

}  // namespace
