// Published TP lists: the longitude forms operators write, both list
// formats with the awkward parts of real lists, and every way a list is
// refused, with the file, the place and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/codepage.h"
#include "reference/longitude.h"
#include "reference/tp_list.h"
#include "support/temp_dir.h"

namespace {

using reference::ListSatellite;
using reference::Polarisation;

const std::string kLists = ZEMBRA_TEST_DATA "/lists/";

TEST(Longitude, EveryFormOperatorsWriteAndNothingElse) {
  const struct {
    const char16_t* text;
    std::optional<int> tenths;
  } cases[] = {
      {u"19.2E", 192},          {u"19.2\u00B0E", 192},   {u"E 19.2", 192},
      {u"19,2E", 192},          {u"30W", -300},          {u"30.0 W", -300},
      {u"-30", -300},           {u"13e", 130},           {u" 0.8w ", -8},
      {u"19.25E", 193},         {u"105.5", 1055},        {u"+42", 420},
      {u"180W", -1800},         {u"", std::nullopt},     {u"E", std::nullopt},
      {u"abc", std::nullopt},   {u"-30W", std::nullopt}, {u"190E", std::nullopt},
      {u"19.2X", std::nullopt}, {u"1E2", std::nullopt},  {u"19.E", std::nullopt},
      {u"1234E", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reference::ReadLongitude(c.text), c.tenths)
        << platform::Utf8FromUtf16(std::u16string_view(c.text));
  }
  for (const int tenths : {192, -300, 0, 1800, -8}) {
    EXPECT_EQ(reference::ReadLongitude(platform::Utf16FromUtf8(reference::LongitudeText(tenths))),
              tenths);
  }
}

TEST(TpList, SatellitesXmlAsCommunityListsWriteIt) {
  const auto satellites = reference::ReadTpList(kLists + "satellites.xml");
  ASSERT_EQ(satellites.size(), 4u);
  const ListSatellite& astra = satellites[0];
  EXPECT_EQ(astra.name, "19.2E Astra 1KR/1L/1M/1N");
  EXPECT_EQ(astra.position, 192);
  ASSERT_EQ(astra.tps.size(), 3u);
  EXPECT_EQ(astra.tps[0].frequencyKhz, 11778000u);
  EXPECT_EQ(astra.tps[0].polarisation, Polarisation::V);
  EXPECT_EQ(astra.tps[0].symbolRate, 27500000u);
  EXPECT_EQ(astra.tps[0].system, "DVB-S");
  EXPECT_EQ(astra.tps[2].frequencyKhz, 12551500u);  // attributes in any order, either quote
  EXPECT_EQ(astra.tps[2].system, "DVB-S2");
  EXPECT_EQ(astra.tps[2].line, 9);
  EXPECT_EQ(satellites[1].position, 192);                   // a second <sat> at the same position
  EXPECT_EQ(satellites[1].tps[0].frequencyKhz, 12603000u);  // given in Hz
  EXPECT_EQ(satellites[1].tps[0].system, "");               // no system given
  EXPECT_EQ(satellites[2].tps[0].polarisation, Polarisation::L);
  EXPECT_EQ(satellites[2].tps[1].polarisation, Polarisation::R);
  EXPECT_EQ(satellites[3].position, -300);
  EXPECT_EQ(satellites[3].file, kLists + "satellites.xml");
}

TEST(TpList, Dvbv5FileIsOneSatelliteNamedByTheFile) {
  const auto satellites = reference::ReadTpList(kLists + "Hotbird-13.0E.conf");
  ASSERT_EQ(satellites.size(), 1u);
  EXPECT_EQ(satellites[0].name, "Hotbird-13.0E");
  EXPECT_EQ(satellites[0].position, 130);
  // The channel file's two services on one TP give one TP; cable is passed over.
  ASSERT_EQ(satellites[0].tps.size(), 2u);
  EXPECT_EQ(satellites[0].tps[0].frequencyKhz, 10719000u);
  EXPECT_EQ(satellites[0].tps[0].line, 3);
  EXPECT_EQ(satellites[0].tps[1].frequencyKhz, 10992000u);
  EXPECT_EQ(satellites[0].tps[1].system, "DVB-S2");
}

TEST(TpList, BadListsAreRefusedSayingWhereAndWhy) {
  const std::string transponder =
      "<satellites><sat name='S' position='192'><transponder frequency='11778000' "
      "symbol_rate='27500000' polarization='%'/></sat></satellites>";
  const auto withPolarization = [&](const char* p) {
    std::string text = transponder;
    text.replace(text.find('%'), 1, p);
    return text;
  };
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE satellites [<!ENTITY a 'aaaaaaaaaa'>"
      "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]>"
      "<satellites><sat name='&c;' position='192'/></satellites>";
  const struct {
    const char* title;
    std::string content;
    const char* says;
  } cases[] = {
      {"a billion laughs", laughs, "document type declaration (DTD) is not allowed in a TP list"},
      {"another XML file", "<cables><cable name='x'/></cables>", "root element is <cables>"},
      {"not well-formed", "<satellites><sat name='x'></satellites>", "line 1"},
      {"a transponder without frequency",
       "<satellites><sat name='S' position='1'><transponder symbol_rate='1' "
       "polarization='0'/></sat></satellites>",
       "a transponder without frequency (line 1"},
      {"a polarization past R", withPolarization("7"), "polarization 7 is none of"},
      {"a frequency of no satellite",
       "<satellites><sat name='S' position='1'><transponder frequency='5' symbol_rate='27500' "
       "polarization='0'/></sat></satellites>",
       "the frequency 5 is no satellite frequency"},
      {"a position that is none", "<satellites><sat name='S' position='east'/></satellites>",
       "the position \"east\""},
      {"a 2 MiB attribute",
       "<satellites><sat name='" + std::string(2 << 20, 'x') + "'/></satellites>",
       "runs on for more than 1 MiB"},
      {"a dvbv5 file without polarization",
       "[CHANNEL]\n DELIVERY_SYSTEM = DVBS\n FREQUENCY = 11778000\n SYMBOL_RATE = 27500000\n",
       "line 1: the section has no POLARIZATION"},
      {"a dvbv5 file of terrestrial TPs only",
       "[CHANNEL]\n DELIVERY_SYSTEM = DVBT\n FREQUENCY = 506000000\n", "without a satellite TP"},
      {"a text of no format", "hello\nworld\n",
       "line 1: neither a satellites.xml list nor a dvbv5 scan file"},
      {"an empty file", "", "neither a satellites.xml list nor a dvbv5 scan file"},
      {"binary bytes", std::string("PK\x03\x04\0\0\xff", 7), "line 1: neither"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = (dir.path() / "list").string();
    std::ofstream(path, std::ios::binary) << c.content;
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
  std::filesystem::resize_file(huge, reference::kMaxListBytes + 1);
  EXPECT_THROW(reference::ReadTpList(huge), reference::ListError);
  try {
    reference::ReadTpList((dir.path() / "missing.xml").string());
    ADD_FAILURE() << "a missing list was read";
  } catch (const reference::ListError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.xml"), std::string::npos) << e.what();
  }
}

}  // namespace
