// The browser build's floating-point conversions (the C library's strtod
// and snprintf) give what the C++ library's from_chars and to_chars give.
#include "os/std_compat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// One parse's outcome: how many characters were read, the error code, and whatever the output
// variable holds afterwards, so the two parsers can be compared field by field.
struct Read {
  std::size_t used;
  std::errc ec;
  double value;
};

// The value starts at -7 because from_chars leaves it untouched when the text is out of range.
// "2e400" gives result_out_of_range and must leave -7 in both parsers, which the byte comparison
// below checks.
Read Std(std::string_view text, std::chars_format fmt) {
  double value = -7;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, fmt);
  return {static_cast<std::size_t>(r.ptr - text.data()), r.ec, value};
}

// Starts from the same -7 as Std, so any write to the value on a failed parse shows up as a
// difference.
Read Ours(std::string_view text, std::chars_format fmt) {
  double value = -7;
  const auto r = compat::c_library::from_chars(text.data(), text.data() + text.size(), value, fmt);
  return {static_cast<std::size_t>(r.ptr - text.data()), r.ec, value};
}

TEST(StdCompat, ReadsNumbersAsFromCharsDoes) {
  const char* const texts[] = {"0",
                               "-0",
                               "1",
                               "12.5",
                               ".5",
                               "5.",
                               ".",
                               "-",
                               "+1",
                               " 1",
                               "1e5",
                               "1e",
                               "1e+",
                               "1E-3x",
                               "2e400",
                               "-2e400",
                               "1e-400",
                               "4.9e-324",
                               "2.2250738585072011e-308",
                               "inf",
                               "-Infinity",
                               "infx",
                               "nan",
                               "NaN(abc)",
                               "nan(",
                               "0x1p3",
                               "1p3",
                               "a.bp-2",
                               "ff",
                               "12,5",
                               "9007199254740993",
                               "0.1000000000000000055511151231257827",
                               "1.7976931348623157e308",
                               "1.7976931348623159e308",
                               "00012",
                               "e5",
                               "..1",
                               "1..2",
                               "3.14159 rest"};
  // The hex format takes no "0x" prefix. So "0x1p3" reads only "0", while "ff" and "a.bp-2" parse
  // only in hex; each text is tried under all four formats.
  for (const auto fmt : {std::chars_format::general, std::chars_format::fixed,
                         std::chars_format::scientific, std::chars_format::hex}) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(text) + " in format " + std::to_string(static_cast<int>(fmt)));
      const Read expected = Std(text, fmt), got = Ours(text, fmt);
      EXPECT_EQ(got.ec, expected.ec);
      // On invalid_argument only the error code has to match; the position and the value are not
      // compared.
      if (expected.ec == std::errc::invalid_argument) continue;
      EXPECT_EQ(got.used, expected.used);
      // NaN never equals itself, so only NaN-ness is required here. Other values are compared byte
      // for byte, which tells -0.0 from 0.0 where == would not.
      if (std::isnan(expected.value))
        EXPECT_TRUE(std::isnan(got.value));
      else
        EXPECT_EQ(std::memcmp(&got.value, &expected.value, sizeof(double)), 0) << got.value;
    }
  }
}

TEST(StdCompat, WritesNumbersAsToCharsDoes) {
  // A fixed seed gives the same random values on every run.
  std::mt19937_64 random(42);
  std::vector<double> values = {0.0,
                                -0.0,
                                1,
                                0.1,
                                1e6,
                                123456,
                                1e21,
                                1e-7,
                                5e-324,
                                0.3,
                                2.5,
                                -1234.5678,
                                1e15,
                                1e16,
                                30,
                                100000,
                                1234567,
                                1.5e300,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  // Each round adds one random bit pattern, kept only if finite. It also adds a number from 0 to
  // 99999.999 in thousandths, rounded to float and widened back, which gives doubles with long
  // binary tails.
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    values.push_back(static_cast<double>(static_cast<float>(random() % 100000000) / 1000));
  }
  // Renders through a converter into 512 characters, which holds even the largest double in fixed
  // form with six decimals. Any failure becomes "error", so two failures compare equal.
  const auto text = [](auto convert) {
    char buffer[512];
    const auto r = convert(buffer, buffer + sizeof buffer);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : "error";
  };
  for (const double value : values) {
    SCOPED_TRACE(value);
    // Without a format, to_chars gives the shortest text that reads back to the same double.
    EXPECT_EQ(text([&](char* a, char* b) { return compat::c_library::to_chars(a, b, value); }),
              text([&](char* a, char* b) { return std::to_chars(a, b, value); }));
    // Each value also goes through fixed, general and scientific at set precisions; for 2.5, fixed
    // with 2 gives "2.50".
    for (const auto& [fmt, precision] : {std::pair{std::chars_format::fixed, 6},
                                         {std::chars_format::fixed, 2},
                                         {std::chars_format::general, 15},
                                         {std::chars_format::scientific, 3}}) {
      EXPECT_EQ(text([&](char* a, char* b) {
                  return compat::c_library::to_chars(a, b, value, fmt, precision);
                }),
                text([&](char* a, char* b) { return std::to_chars(a, b, value, fmt, precision); }));
    }
  }
}

}  // namespace
