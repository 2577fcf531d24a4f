// Which number formats show dates, the date systems, and numbers read.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "workbook/number_formats.h"
#include "workbook/text_util.h"

namespace {

using workbook::DateKind;

TEST(NumberFormats, DateFormatCodes) {
  constexpr DateKind kNone = DateKind::None, kDate = DateKind::Date, kElapsed = DateKind::Elapsed;
  struct {
    const char* code;
    DateKind kind;
  } const cases[] = {
      {"yyyy-mm-dd", kDate},
      {"d/m/yy h:mm", kDate},
      {"[$-409]mmmm d, yyyy", kDate},
      {"[Red][<=100]hh:mm:ss", kDate},
      {"[h]:mm", kElapsed},
      {"[ss]", kElapsed},
      {"d \"days\" [h]:mm", kElapsed},
      {"\"Date: \"yyyy", kDate},
      {"General", kNone},
      {"0.00", kNone},
      {"0.00E+00", kNone},
      {"#,##0.00 \"days\"", kNone},
      {"\\d0", kNone},
      {"[Red]0.00;[Blue]-0.00", kNone},
      {"0;\"m\"", kNone},
      {"_(* #,##0_);_(* (#,##0)", kNone},
      {"\"unclosed", kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(workbook::DateKindOfCode(c.code), c.kind) << c.code;
}

TEST(NumberFormats, BuiltInDateIds) {
  for (unsigned id : {14u, 15u, 22u, 27u, 36u, 45u, 47u, 50u, 58u}) {
    EXPECT_EQ(workbook::DateKindOfBuiltIn(id), DateKind::Date) << id;
  }
  EXPECT_EQ(workbook::DateKindOfBuiltIn(46), DateKind::Elapsed);  // [h]:mm:ss
  for (unsigned id : {0u, 1u, 13u, 23u, 37u, 44u, 49u, 59u, 164u}) {
    EXPECT_EQ(workbook::DateKindOfBuiltIn(id), DateKind::None) << id;
  }
}

// Serials of both date systems as OLE dates (days since 1899-12-30): only
// the dates 1 to 59 of the 1900 system move for its fictitious 29 February,
// not its times of day; an elapsed time keeps its value in either system.
TEST(NumberFormats, SerialsToOleDates) {
  const struct {
    double serial;
    bool date1904;
    DateKind kind;
    double ole;
  } cases[] = {
      {1, false, DateKind::Date, 2},        // 1900-01-01
      {59.5, false, DateKind::Date, 60.5},  // 1900-02-28 noon
      {61, false, DateKind::Date, 61},      // 1900-03-01
      {41704.5, false, DateKind::Date, 41704.5},
      {0.4583, false, DateKind::Date, 0.4583},  // 11:00, no date
      {0, true, DateKind::Date, 1462},          // 1904-01-01, a real date
      {1, true, DateKind::Date, 1463},
      {1.5, false, DateKind::Elapsed, 1.5},  // 36:00:00
      {1.5, true, DateKind::Elapsed, 1.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workbook::OleDateFromSerial(c.serial, c.date1904, c.kind), c.ole)
        << c.serial << (c.date1904 ? " (1904)" : " (1900)");
  }
}

TEST(NumberFormats, IsoDates) {
  double d = 0;
  ASSERT_TRUE(workbook::OleDateFromIso("2014-03-06", d));
  EXPECT_EQ(d, 41704);
  ASSERT_TRUE(workbook::OleDateFromIso("2014-03-06T12:00:00Z", d));
  EXPECT_EQ(d, 41704.5);
  ASSERT_TRUE(workbook::OleDateFromIso("1899-12-30T06:00:00.000", d));
  EXPECT_EQ(d, 0.25);
  ASSERT_TRUE(workbook::OleDateFromIso("18:00:00", d));
  EXPECT_EQ(d, 0.75);
  for (const char* bad : {"", "2014", "2014-13-01", "2014-03-06T25:00", "noon", "2014-03-06x"}) {
    EXPECT_FALSE(workbook::OleDateFromIso(bad, d)) << bad;
  }
}

}  // namespace

// Whole numbers take a short path; every text must still read as
// from_chars reads it, bit for bit, and the rest as before.
TEST(NumberFormats, CellNumbersReadAsFromCharsReadsThem) {
  const char* texts[] = {"0",
                         "7",
                         "007",
                         "10700",
                         "27500",
                         "999999999999999",
                         "1000000000000000",
                         "9007199254740993",
                         "123456789012345678",
                         "1.5",
                         "-3",
                         "1E3",
                         "0.1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    double read = -1, expected = -2;
    ASSERT_TRUE(workbook::ParseDouble(text, read));
    std::from_chars(text, text + std::strlen(text), expected);
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
  }
  for (const char* text : {"", "12a", "1 ", "+-1"}) {
    double read = 0;
    EXPECT_FALSE(workbook::ParseDouble(text, read)) << text;
  }
  // Beyond a double's range, whatever the number of digits: too small is
  // 0 (or the nearest subnormal), too large infinite, as strtod gives them.
  const std::string zeros400(400, '0'), zeros500(500, '0');
  const struct {
    std::string text;
    double value;
  } beyond[] = {
      {"0." + zeros400 + "1", 0.0},
      {"-0." + zeros400 + "1", -0.0},
      {"1" + zeros500 + "e-100", HUGE_VAL},
      {"-1" + zeros500 + "e-100", -HUGE_VAL},
      {"1e400", HUGE_VAL},
      {"1e-400", 0.0},
      {"0.0001e-400", 0.0},
      {"0." + zeros400 + "1e500", 1e99},
      {"0x1p99999", HUGE_VAL},
      {"0x0." + zeros400 + "1p-2000", 0.0},
      {"0x1" + zeros500 + "p-100", HUGE_VAL},
      {"4.9e-324", 4.9e-324},  // the least subnormal
  };
  for (const auto& b : beyond) {
    double read = 1;
    ASSERT_TRUE(workbook::ParseDouble(b.text, read)) << b.text.substr(0, 20);
    EXPECT_EQ(read, b.value) << b.text.substr(0, 20) << "... " << b.text.size();
    EXPECT_EQ(std::signbit(read), std::signbit(b.value)) << b.text.substr(0, 20);
  }
}
