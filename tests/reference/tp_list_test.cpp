// Published TP lists: the longitude forms operators write, the names scan
// tables and lists give, both list formats with the awkward parts of real
// lists (bad entries, encodings, line ends), and every way a list is
// refused, with the file, the place and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/codepage.h"
#include "reference/lnb.h"
#include "reference/longitude.h"
#include "reference/merged_tps.h"
#include "reference/tp_list.h"
#include "reference/workbook_start.h"
#include "support/posix_only.h"
#include "support/temp_dir.h"

namespace {

using reference::ListSatellite;
using reference::Polarisation;

// Root of the checked-in sample lists, given by the build through ZEMBRA_TEST_DATA; file names are
// appended straight onto it, so it ends in a slash.
const std::string kLists = ZEMBRA_TEST_DATA "/lists/";

// Writes in binary mode so the bytes reach the disk exactly as given, with no line-end
// translation. The temporary stream is closed at the end of the statement, so the file is complete
// before the path is returned and read.
std::string Write(const TempDir& dir, const std::string& name, const std::string& content) {
  const std::string path = (dir.path() / name).string();
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

const std::string kSection =
    "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 11778000\n"
    "\tPOLARIZATION = VERTICAL\n\tSYMBOL_RATE = 27500000\n";

// Positions are whole tenths of a degree, east positive and west negative. For example, " 0.8w "
// gives -8, and "19.25E" gives 192.5 tenths, which is rounded up to 193.
TEST(Longitude, EveryFormOperatorsWriteAndNothingElse) {
  const struct {
    const char16_t* text;
    std::optional<int> tenths;
  } cases[] = {
      {u"19.2E", 192},
      {u"19.2\u00B0E", 192},
      {u"E 19.2", 192},
      {u"19,2E", 192},
      {u"30W", -300},
      {u"30.0 W", -300},
      {u"-30", -300},
      {u"13e", 130},
      {u" 0.8w ", -8},
      {u"19.25E", 193},
      {u"105.5", 1055},
      {u"+42", 420},
      {u"180W", -1800},
      {u"19.2 \u00B0E", 192},
      {u"19.2\u00B0", 192},
      {u"", std::nullopt},
      {u"E", std::nullopt},
      {u"abc", std::nullopt},
      {u"-30W", std::nullopt},
      {u"190E", std::nullopt},
      {u"19.2X", std::nullopt},
      {u"1E2", std::nullopt},
      {u"19.E", std::nullopt},
      {u"1234E", std::nullopt},
      // Spaces only between the number and its letter; a comma before
      // three digits groups thousands.
      {u"1 9 . 2 E", std::nullopt},
      {u"19 .2E", std::nullopt},
      {u"- 30", std::nullopt},
      {u"1,920", std::nullopt},
      {u"1,920E", std::nullopt},
      {u"19,25", 193},
  };
  // Each text must give exactly its tenths, or nullopt where the form is refused. The case is
  // streamed as UTF-8 so a failure names it readably.
  for (const auto& c : cases) {
    EXPECT_EQ(reference::ReadLongitude(c.text), c.tenths)
        << platform::Utf8FromUtf16(std::u16string_view(c.text));
  }
  // The text LongitudeText writes must read back to the same tenths, including 0, the 1800 edge
  // and the small west value -8.
  for (const int tenths : {192, -300, 0, 1800, -8}) {
    EXPECT_EQ(reference::ReadLongitude(platform::Utf16FromUtf8(reference::LongitudeText(tenths))),
              tenths);
  }
  // 180E and 180W are one place; the short way round.
  EXPECT_EQ(reference::Separation(1800, -1800), 0);
  // The two points are 3590 tenths apart one way round and 3600 - 3590 = 10 the other, and the
  // smaller distance is returned.
  EXPECT_EQ(reference::Separation(-1795, 1795), 10);
  // Two east positions differ plainly, 192 - 130 = 62.
  EXPECT_EQ(reference::Separation(192, 130), 62);
}

// SplitPosition cuts a satellite name into its remaining text and the position that text gave, if
// any. The list's own position, when passed, decides dashed names whose number could be a
// satellite's name.
TEST(Longitude, NamesAsScanTablesAndListsWriteThem) {
  const struct {
    const char* name;
    const char* rest;
    std::optional<int> position;
    // Left as nullopt for the cases where the list gives no position of its own.
    std::optional<int> listPosition = std::nullopt;  // where the list puts it, if it says
  } cases[] = {
      // Every form of the public dvb-s scan tables.
      {"Astra-19.2E", "Astra", 192},
      {"Thor-1.0W", "Thor", -10},
      {"AMC1-103w", "AMC1", -1030},
      {"Intelsat8_C-166.0E", "Intelsat8_C", 1660},
      {"Nilesat101+102-7.0W", "Nilesat101+102", -70},
      {"Anik-F1R_C-107.3W", "Anik-F1R_C", -1073},
      {"Atlantic-Bird-1-12.5W", "Atlantic-Bird-1", -125},
      {"EutelsatW2-16E", "EutelsatW2", 160},
      // Lists' names.
      {"19.2E Astra 1KR/1L/1M/1N", "Astra 1KR/1L/1M/1N", 192},
      {"177.0W C-band NSS 9", "C-band NSS 9", -1770},
      {"Astra 2E/2F/2G (28.2E)", "Astra 2E/2F/2G", 282},
      {"Hotbird (13.0E)", "Hotbird", 130},
      {"Astra 1KR @ 19.2E", "Astra 1KR", 192},
      {"Astra1KR/19.2E", "Astra1KR", 192},
      {"Thor 5/6/7 0.8W", "Thor 5/6/7", -8},
      // No position: a letter before the number, or a satellite's own name.
      {"Eutelsat-W2", "Eutelsat-W2", std::nullopt},
      {"Astra 2E", "Astra 2E", std::nullopt},
      {"W2 Eutelsat", "W2 Eutelsat", std::nullopt},
      {"Hispasat", "Hispasat", std::nullopt},
      // Where the list gives the position, a dashed one needs its decimals
      // or the list's place: "Astra-2E" at 28.2E is a satellite.
      {"Astra-2E", "Astra-2E", std::nullopt, 282},
      {"Hotbird-13E", "Hotbird", 130, 130},
      {"Eutelsat_7E", "Eutelsat", 70, 75},
      {"Astra-19.2E", "Astra", 192, 282},
      {"Astra 2E", "Astra 2E", std::nullopt, 20},
  };
  for (const auto& c : cases) {
    // The cases are read alike. "Hotbird-13E" splits because 13E matches the list's 130.
    // "Astra-2E" stays whole because 2E has no decimals and is not at 282. "Eutelsat_7E" still
    // splits at 70 beside a list position of 75, because an underscore is not a dash.
    const auto split = reference::SplitPosition(c.name, c.listPosition);
    EXPECT_EQ(split.rest, c.rest) << c.name;
    EXPECT_EQ(split.position, c.position) << c.name;
  }
  // Only a ".conf" ending is dropped, so "19.2E" is never cut as if ".2E" were an extension. A
  // bare ".conf" has no stem to leave and is kept whole.
  for (const auto& [file, stem] : {std::pair{"Astra-19.2E", "Astra-19.2E"},
                                   {"Astra-19.2E.conf", "Astra-19.2E"},
                                   {"Thor-1.0W", "Thor-1.0W"},
                                   {"Eutelsat-W2.conf", "Eutelsat-W2"},
                                   {".conf", ".conf"}})
    EXPECT_EQ(reference::WithoutExtension(file), stem) << file;
}

// A dvbv5 file has no name inside it, so the satellite's name is the file name without ".conf",
// and its position is whatever that name gives.
TEST(TpList, ScanTablesAreFoundByTheirOwnNames) {
  TempDir dir;
  const struct {
    const char* file;
    std::optional<int> position;
  } cases[] = {
      {"Astra-19.2E", 192},         {"Hotbird-13.0E", 130},
      {"Thor-1.0W", -10},           {"AMC1-103w", -1030},
      {"Intelsat8_C-166.0E", 1660}, {"Astra-19.2E.conf", 192},
      {"Nilesat101+102-7.0W", -70}, {"Eutelsat-W2.conf", std::nullopt},
  };
  for (const auto& c : cases) {
    // All cases share one folder; each writes a file of a different name holding the same single
    // section.
    const auto list = reference::ReadTpList(Write(dir, c.file, kSection));
    ASSERT_EQ(list.satellites.size(), 1u) << c.file;
    EXPECT_EQ(list.satellites[0].position, c.position) << c.file;
    // The name keeps its position text; only the extension goes.
    EXPECT_EQ(list.satellites[0].name, std::string(reference::WithoutExtension(c.file)));
  }
}

// A file's name is the satellite's name as text, not as a terminal shows it.
TEST(TpList, AFileNameIsTakenAsText) {
  // SKIP_ON_WINDOWS ends the test on Windows with the reason given.
  SKIP_ON_WINDOWS("a Windows file name holds no control character");
  TempDir dir;
  // The file name carries an escape byte. ReadTpList must keep it as it stands in the name.
  const auto list = reference::ReadTpList(Write(dir,
                                                "Esc\x1b"
                                                "Red-19.2E",
                                                kSection));
  ASSERT_EQ(list.satellites.size(), 1u);
  EXPECT_EQ(list.satellites[0].name,
            "Esc\x1b"
            "Red-19.2E");
  // WorkbookName turns the escape byte into a space and drops the "-19.2E" position, leaving "Esc
  // Red".
  EXPECT_EQ(reference::WorkbookName(list.satellites[0].name), "Esc Red");
}

TEST(TpList, SatellitesXmlAsCommunityListsWriteIt) {
  const auto list = reference::ReadTpList(kLists + "satellites.xml");
  const auto& satellites = list.satellites;
  ASSERT_EQ(satellites.size(), 4u);
  // The first <sat> of the sample file keeps its name as written, position text included; the
  // position is read separately.
  const ListSatellite& astra = satellites[0];
  EXPECT_EQ(astra.name, "19.2E Astra 1KR/1L/1M/1N");
  EXPECT_EQ(astra.position, 192);
  ASSERT_EQ(astra.tps.size(), 3u);
  EXPECT_EQ(astra.tps[0].frequencyKhz, 11778000u);
  EXPECT_EQ(astra.tps[0].polarisation, Polarisation::V);
  EXPECT_EQ(astra.tps[0].symbolRate, 27500000u);
  EXPECT_STREQ(reference::SystemName(astra.tps[0].system), "DVB-S");
  EXPECT_EQ(astra.tps[2].frequencyKhz, 12551500u);  // attributes in any order, either quote
  EXPECT_STREQ(reference::SystemName(astra.tps[2].system), "DVB-S2");
  // line is the file line of that transponder's element, so later messages can point at it.
  EXPECT_EQ(astra.tps[2].line, 9);
  EXPECT_EQ(satellites[1].position, 192);                   // a second <sat> at the same position
  EXPECT_EQ(satellites[1].tps[0].frequencyKhz, 12603000u);  // given in Hz
  EXPECT_STREQ(reference::SystemName(satellites[1].tps[0].system), "");  // no system given
  EXPECT_EQ(satellites[2].tps[0].polarisation, Polarisation::L);
  EXPECT_EQ(satellites[2].tps[1].polarisation, Polarisation::R);
  EXPECT_EQ(satellites[3].position, -300);
  // One copy of the path, shared by the list's satellites.
  EXPECT_EQ(*satellites[3].file, kLists + "satellites.xml");
  EXPECT_EQ(satellites[3].file, satellites[0].file);
  // A clean sample list skips nothing, so no reasons are kept either.
  EXPECT_EQ(list.skippedCount, 0u);
}

TEST(TpList, Dvbv5FileIsOneSatelliteNamedByTheFile) {
  // Only .satellites is kept; the list is taken apart in the same statement.
  const auto satellites = reference::ReadTpList(kLists + "Hotbird-13.0E.conf").satellites;
  ASSERT_EQ(satellites.size(), 1u);
  EXPECT_EQ(satellites[0].name, "Hotbird-13.0E");
  EXPECT_EQ(satellites[0].position, 130);
  // The channel file's two services on one TP give one TP; cable is passed over.
  ASSERT_EQ(satellites[0].tps.size(), 2u);
  EXPECT_EQ(satellites[0].tps[0].frequencyKhz, 10719000u);
  // A TP's line is the line of the section that gave it.
  EXPECT_EQ(satellites[0].tps[0].line, 3);
  EXPECT_EQ(satellites[0].tps[1].frequencyKhz, 10992000u);
  EXPECT_EQ(satellites[0].tps[1].system, reference::DeliverySystem::DvbS2);
}

// The first half checks a public table excerpt; the second half builds lists, each with one good
// entry and one bad entry.
TEST(TpList, ABadEntryIsSkippedAndToldNotFatal) {
  // An excerpt of the public table, with its "SYMBOL_RATE = 663-000".
  const auto palapa = reference::ReadTpList(kLists + "PalapaC2_C-113.0E");
  ASSERT_EQ(palapa.satellites.size(), 1u);
  EXPECT_EQ(palapa.satellites[0].position, 1130);
  EXPECT_EQ(palapa.satellites[0].tps.size(), 2u);
  // The entry with the bad value is dropped, the other two TPs stay, and reading goes on.
  ASSERT_EQ(palapa.skippedCount, 1u);
  EXPECT_EQ(palapa.skipped[0].line, 28);  // the line of the value
  EXPECT_EQ(palapa.skipped[0].reason, "SYMBOL_RATE = 663-000 is no whole number");

  TempDir dir;
  // Each case gives the line the skipped entry must report and the start of its reason.
  const struct {
    const char* title;
    std::string content;
    int line;
    const char* reason;
  } cases[] = {
      {"a symbol rate of 201.5 MS/s",
       kSection + "[CHANNEL]\n FREQUENCY = 11800000\n POLARIZATION = H\n SYMBOL_RATE = 201500000\n",
       9, "SYMBOL_RATE = 201500000 is no symbol rate (0.1 to 100 MS/s, in S/s or kS/s)"},
      {"a section without POLARIZATION",
       "[CHANNEL]\n FREQUENCY = 11800000\n SYMBOL_RATE = 27500\n" + kSection, 1,
       "the section has no POLARIZATION"},
      {"a transponder without symbol_rate",
       "<satellites><sat name='S' position='192'>\n<transponder frequency='11778000' "
       "polarization='0'/>\n<transponder frequency='11800000' symbol_rate='27500000' "
       "polarization='1'/></sat></satellites>",
       2, "a transponder without symbol_rate"},
      {"a polarization past R",
       "<satellites><sat name='S' position='192'><transponder frequency='11778000' "
       "symbol_rate='27500000' polarization='1'/>\n<transponder frequency='11800000' "
       "symbol_rate='27500000' polarization='7'/></sat></satellites>",
       2, "the polarization 7 is none of 0 (H), 1 (V), 2 (L) and 3 (R)"},
      {"a satellite whose position is none",
       "<satellites>\n<sat name='X' position='east'><transponder frequency='11778000' "
       "symbol_rate='27500000' polarization='1'/></sat>\n<sat name='S' position='130'>"
       "<transponder frequency='11778000' symbol_rate='27500000' polarization='1'/></sat>"
       "</satellites>",
       2, "the position \"east\" is no longitude"},
  };
  // Every case must leave one satellite with one TP, and exactly one skipped entry at the given
  // line.
  for (const auto& c : cases) {
    const auto list = reference::ReadTpList(Write(dir, "list", c.content));
    ASSERT_EQ(list.satellites.size(), 1u) << c.title;
    EXPECT_EQ(list.satellites[0].tps.size(), 1u) << c.title;
    ASSERT_EQ(list.skippedCount, 1u) << c.title;
    EXPECT_EQ(list.skipped[0].line, c.line) << c.title;
    // rfind with position 0 matches only at the start, so the reason must begin with the expected
    // text and may carry more after it.
    EXPECT_EQ(list.skipped[0].reason.rfind(c.reason, 0), 0u)
        << c.title << ": " << list.skipped[0].reason;
  }
  // Thousands of bad entries keep a few reasons and count the rest.
  std::string many = kSection;
  // Each section has only a FREQUENCY of 5, so each of the 5000 is skipped.
  for (int k = 0; k < 5000; ++k) many += "[CHANNEL]\n FREQUENCY = 5\n";
  const auto list = reference::ReadTpList(Write(dir, "many", many));
  // Every skip is counted, but only kKeptSkips reasons are stored, however many more there are.
  EXPECT_EQ(list.skippedCount, 5000u);
  EXPECT_EQ(list.skipped.size(), reference::TpList::kKeptSkips);
}

TEST(TpList, EncodingsAndLineEndsOfRealEditors) {
  // One satellites.xml text with CRLF line ends; the '%' is replaced by an encoding name. The
  // satellite's name holds a letter of two UTF-8 bytes, which each encoding must bring back alike.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"%\"?>\r\n<satellites>\r\n<sat name=\"T\xC3\xBCrksat\" "
      "position=\"420\">\r\n<transponder frequency=\"11778000\" symbol_rate=\"27500000\" "
      "polarization=\"0\"/></sat></satellites>\r\n";
  // Builds a UTF-16 file: the byte order mark for the chosen order, then each UTF-16 unit as two
  // bytes, high byte first only when big-endian.
  const auto utf16 = [](const std::string& utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : platform::Utf16FromUtf8(utf8)) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  // Only the first '%' is replaced, the one in the declaration.
  const auto declared = [&](const char* encoding) {
    std::string text = xml;
    text.replace(text.find('%'), 1, encoding);
    return text;
  };
  // The ISO-8859-1 file holds that letter as one byte in place of its two UTF-8 bytes. The reader
  // must still return the name in UTF-8.
  std::string latin1 = declared("ISO-8859-1");
  latin1.replace(latin1.find("\xC3\xBC"), 2, "\xFC");
  TempDir dir;
  const struct {
    const char* title;
    std::string content;
  } cases[] = {
      {"UTF-8", declared("UTF-8")},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + declared("UTF-8")},
      {"UTF-16 LE", utf16(declared("UTF-16"), false)},
      {"UTF-16 BE", utf16(declared("UTF-16"), true)},
      // Saved as "Unicode" by an editor that kept the declaration.
      {"UTF-16 LE declared UTF-8", utf16(declared("UTF-8"), false)},
      {"ISO-8859-1", latin1},
  };
  for (const auto& c : cases) {
    const auto list = reference::ReadTpList(Write(dir, "satellites.xml", c.content));
    ASSERT_EQ(list.satellites.size(), 1u) << c.title;
    EXPECT_EQ(list.satellites[0].name, "T\xC3\xBCrksat") << c.title;
    EXPECT_EQ(list.satellites[0].tps[0].line, 4) << c.title;
  }
  // A dvbv5 file with a byte order mark and each kind of line end: read as
  // its LF twin, lines counted alike.
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::string text = std::string("\xEF\xBB\xBF# Astra") + end;
    for (const char c : kSection) text += c == '\n' ? std::string(end) : std::string(1, c);
    const auto list = reference::ReadTpList(Write(dir, "Astra-19.2E", text));
    ASSERT_EQ(list.satellites.size(), 1u) << platform::Printable(end);
    EXPECT_EQ(list.satellites[0].tps[0].polarisation, Polarisation::V);
    EXPECT_EQ(list.satellites[0].tps[0].line, 2) << platform::Printable(end);
  }
}

TEST(TpList, BadListsAreRefusedSayingWhereAndWhy) {
  // Entities nested three deep. The list is refused for having a DTD at all, so none of them is
  // expanded.
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE satellites [<!ENTITY a 'aaaaaaaaaa'>"
      "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]>"
      "<satellites><sat name='&c;' position='192'/></satellites>";
  // says is any part of the message. Every message must also start with the quoted path.
  const struct {
    const char* title;
    std::string content;
    const char* says;
  } cases[] = {
      {"a billion laughs", laughs, "document type declaration (DTD) is not allowed in a TP list"},
      {"another XML file", "<cables><cable name='x'/></cables>", "root element is <cables>"},
      {"not well-formed", "<satellites><sat name='x'></satellites>", "line 1"},
      {"an encoding expat does not read", "<?xml version='1.0' encoding='KOI8-R'?><satellites/>",
       "encoding"},
      {"an empty <satellites/>", "<satellites/>", "without a satellite that has a transponder"},
      {"satellites without transponders", "<satellites><sat name='S' position='192'/></satellites>",
       "without a satellite that has a transponder"},
      {"every transponder unusable",
       "<satellites><sat name='S' position='1'>\n<transponder symbol_rate='1' "
       "polarization='0'/></sat></satellites>",
       "no usable TP: line 2: a transponder without frequency"},
      {"a frequency of no satellite",
       "<satellites><sat name='S' position='1'><transponder frequency='5' symbol_rate='27500' "
       "polarization='0'/><transponder frequency='6' symbol_rate='27500' polarization='0'/>"
       "</sat></satellites>",
       "the frequency 5 is no satellite frequency (1 to 40 GHz, in Hz, kHz or MHz) (and 1 more "
       "entry skipped)"},
      {"a position that is none", "<satellites><sat name='S' position='east'/></satellites>",
       "the position \"east\""},
      {"a 2 MiB attribute",
       "<satellites><sat name='" + std::string(2 << 20, 'x') + "'/></satellites>",
       "runs on for more than 1 MiB"},
      {"a dvbv5 file without polarization",
       "[CHANNEL]\n DELIVERY_SYSTEM = DVBS\n FREQUENCY = 11778000\n SYMBOL_RATE = 27500000\n",
       "no usable TP: line 1: the section has no POLARIZATION"},
      {"a dvbv5 file of terrestrial TPs only",
       "[CHANNEL]\n DELIVERY_SYSTEM = DVBT\n FREQUENCY = 506000000\n", "without a satellite TP"},
      {"a setting before the first section", "FREQUENCY = 11778000\n" + kSection,
       "line 1: a setting before the first [section]"},
      {"a text of no format", "hello\nworld\n",
       "line 1: neither a satellites.xml list nor a dvbv5 scan file"},
      {"an empty file", "", "neither a satellites.xml list nor a dvbv5 scan file"},
      {"binary bytes", std::string("PK\x03\x04\0\0\xff", 7), "line 1: neither"},
  };
  // A case that reads without throwing is a failure, and so is a message that lacks the path
  // prefix or its text.
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = Write(dir, "list", c.content);
    try {
      reference::ReadTpList(path);
      ADD_FAILURE() << c.title << ": read";
    } catch (const reference::ListError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("'" + path + "': ", 0), 0u) << c.title << ": " << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << c.title << ": " << what;
    }
  }
  // Far larger than any list: refused unread.
  const std::string huge = (dir.path() / "huge.xml").string();
  std::ofstream(huge) << "<satellites>";
  // resize_file extends the file with zero bytes up to one byte past kMaxListBytes. Refusal must
  // come from the size alone, whatever those bytes hold.
  std::filesystem::resize_file(huge, reference::kMaxListBytes + 1);
  EXPECT_THROW(reference::ReadTpList(huge), reference::ListError);
  try {
    // Reading a path that does not exist must throw ListError naming the file, not a different
    // exception.
    reference::ReadTpList((dir.path() / "missing.xml").string());
    ADD_FAILURE() << "a missing list was read";
  } catch (const reference::ListError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.xml"), std::string::npos) << e.what();
  }
}

TEST(WorkbookStart, NamesTheTpFileKeepsWhole) {
  // The TP file keeps 12 bytes of the narrow code page: UTF-8 on Linux,
  // code page 1252 (one byte a letter, '?' for what it has not) on Windows.
  const bool utf8 = platform::NarrowCharset() == "UTF-8";
  // Some literals are split so that a hex escape does not take in a digit or letter that follows
  // it, as with "6B". In the code page column the result is still UTF-8 text, but its 12 bytes are
  // counted in the code page. There the two-byte letter counts as one, so "4A/4" fits. The 15-byte
  // name of multi-byte characters is cut to 12 UTF-8 bytes at a character edge, yet kept whole
  // where each of those characters is one byte. "13E" has nothing left without its position, so it
  // stays as it is.
  const struct {
    const char* listName;
    const char* inUtf8;
    const char* inCodePage;
  } cases[] = {
      {"19.2E Astra 1KR/1L/1M/1N", "Astra 1KR/1L", "Astra 1KR/1L"},
      {"Astra (19.2E)", "Astra", "Astra"},
      {"Hotbird (13.0E)", "Hotbird", "Hotbird"},
      {"Astra-19.2E", "Astra", "Astra"},
      {"Astra 2E/2F/2G (28.2E)", "Astra 2E/2F/", "Astra 2E/2F/"},
      {"T\xC3\xBCrksat 4A/4B", "T\xC3\xBCrksat 4A/", "T\xC3\xBCrksat 4A/4"},
      {"\xE4\xB8\xAD\xE6\x98\x9F"
       "6B \xE4\xB8\xAD\xE6\x98\x9F",
       "\xE4\xB8\xAD\xE6\x98\x9F"
       "6B \xE4\xB8\xAD",
       "\xE4\xB8\xAD\xE6\x98\x9F"
       "6B \xE4\xB8\xAD\xE6\x98\x9F"},
      {"13E", "13E", "13E"},
      // The band word lists put first; control characters (C0, DEL, C1).
      {"42.0E Ku-band T\xC3\xBCrksat 3A", "T\xC3\xBCrksat 3A", "T\xC3\xBCrksat 3A"},
      {"a\x1b[31mb\xC2\x85"
       "c",
       "a [31mb c", "a [31mb c"},
  };
  for (const auto& c : cases) {
    // The same list name must give the column chosen above. The name is streamed on failure.
    EXPECT_EQ(reference::WorkbookName(c.listName), utf8 ? c.inUtf8 : c.inCodePage) << c.listName;
  }
}

TEST(WorkbookStart, LnbOptionsAreReadWithTheirRanges) {
  // ReadLnb takes a known name or a "lo1,lo2" pair, and its result is dereferenced only where
  // reading must succeed.
  EXPECT_EQ(reference::ReadLnb("universal")->lo2, 10600);
  EXPECT_EQ(reference::ReadLnb("C-Band")->lo1, 5150);
  EXPECT_EQ(reference::ReadLnb("9750,10600")->lo1, 9750);
  // Refused: a single value, 4294977046 (past 32-bit unsigned), a negative, exponent notation,
  // letters and the empty text. Each must give an empty result.
  for (const char* refused : {"9750", "4294977046,10600", "9750,-10600", "9750,1e4", "x,y", ""})
    EXPECT_FALSE(reference::ReadLnb(refused)) << refused;
}

}  // namespace

namespace {

// A TP that lists give within 2 MHz of each other is one, the first list's;
// an entry that gives it another symbol rate, in the receiver's kS/s, is
// counted, and one that rounds to the same rate is not.
TEST(MergedTps, OneTpForNearFrequenciesAndItsOtherRatesCounted) {
  using reference::ListTp;
  // Two lists of one satellite, merged in the order given, so the first list's TP wins a near
  // frequency.
  reference::ListSatellite first, second;
  first.tps = {ListTp{11778000, 27500000, 1, Polarisation::V},
               ListTp{11778000, 27500400, 2, Polarisation::V}};   // the same kS/s
  // 11779000 is 1000 kHz from 11778000, inside 2 MHz, so these join the first list's TPs of the
  // same polarisation.
  second.tps = {ListTp{11779000, 30000000, 1, Polarisation::V},   // another rate
                ListTp{11779000, 27500000, 2, Polarisation::H}};  // the other polarity
  // The result points into first.tps and second.tps. It stays valid only while those vectors are
  // neither resized nor destroyed.
  const auto merged = reference::MergeTps({&first, &second});
  ASSERT_EQ(merged.size(), 2u);
  // The H TP has no partner, so it stands alone.
  EXPECT_EQ(merged[0].tp, &second.tps[1]);  // H first
  EXPECT_EQ(merged[0].otherRates, 0u);
  EXPECT_EQ(merged[1].tp, &first.tps[0]);
  // 27500400 S/s rounds to 27500 kS/s, the same as the kept TP, and is not counted. 30000 kS/s is
  // the one other rate.
  EXPECT_EQ(merged[1].otherRates, 1u);
}

}  // namespace
