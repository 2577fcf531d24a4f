// Nothing but the narrow code page comes from the locale: a Turkish or a
// German locale gives the same TP file, report, cells and findings as C.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <sstream>

#include "ExcelReader/source/TpImport.h"
#include "cli/commands.h"
#include "report/LogStd.h"
#include "support/channel_workbook.h"
#include "support/temp_dir.h"

namespace {

using namespace test_support;

// Each case: which categories take which locale, as an operator's shell
// may set them.
struct LocaleCase {
  // Label printed in each failure message, so a mismatch names the locale setting that caused it.
  const char* name;
  // The setlocale category the case changes: LC_ALL sets every category, while LC_NUMERIC alone
  // changes only how numbers are formatted and read.
  int category;
  const char* locale;
};
// Each case is applied on top of C.UTF-8, so the LC_NUMERIC case runs with every other category
// still at C.UTF-8.
const LocaleCase kLocales[] = {
    {"C.UTF-8", LC_ALL, "C.UTF-8"},
    {"tr_TR.UTF-8", LC_ALL, "tr_TR.UTF-8"},
    {"de_DE.UTF-8", LC_ALL, "de_DE.UTF-8"},
    {"LC_NUMERIC=de_DE.UTF-8 alone", LC_NUMERIC, "de_DE.UTF-8"},
};

// What one workbook gives: the TP image, the report, cells and check.
struct Result {
  // The four outputs are compared byte for byte; `cells` holds the command's standard output
  // followed by its error output.
  std::string image, report, cells, check;
  bool operator==(const Result&) const = default;
};

class LocaleIndependence : public ::testing::Test {
 protected:
  void SetUp() override { report_testing::ResetReportState(dir_.dir()); }
  void TearDown() override {
    // setlocale is global to the process, so the C locale is restored here; otherwise later tests
    // would run under whichever locale the last case set.
    std::setlocale(LC_ALL, "C");
    report_testing::ResetReportState("");
  }

  // Imports the workbook, then reads the report file the import wrote, then runs cells and check
  // on the same workbook, all under the current process locale.
  Result Run(const std::string& workbook) {
    Result result;
    CBuffer image;
    ImportWorkbook(workbook, image);
    // Copies the built image into a string so two runs can be compared byte for byte.
    result.image.assign(reinterpret_cast<const char*>(image.m_pData), image.m_nSize);
    result.report = ReadFileBytes(CLogStd::GetReportPath());
    std::ostringstream out, err;
    zembra_cli::RunCells(workbook, out, err);
    result.cells = out.str() + err.str();
    // Clears the stream so that the check result holds only the JSON that check writes, without
    // the cells output that came before it.
    out.str("");
    zembra_cli::RunCheck(workbook, /*json=*/true, out, err);
    result.check = out.str();
    return result;
  }

  TempDir dir_;
};

TEST_F(LocaleIndependence, EveryLocaleGivesTheBytesOfTheCLocale) {
  // Upper-case headers (a dotted capital I in Turkish folds to no 'i'),
  // fractions, dates and the examples' every kind of cell.
  ChannelTable upper{"UPPER",
                     {{"#ASTRA", "19.2E", "9750", "10600"},
                      {"", "11778.5", "27500", "V"},
                      {"#HOTBIRD", "13E", "9750.25", "10600"},
                      {"", "10719", "27500", "h"}}};
  upper.header = {"PROGNAME(SATENAME)", "FRE(LONGITUDE)", "SYMBOLRATE(LOCALFRE1)",
                  "POLAR(LOCALFRE2)"};
  const std::string upperBook = (dir_.path() / "upper.xlsx").string();
  WriteChannelWorkbook(upperBook, {upper});
  // The generated upper-case book, the example workbook in three formats, and the
  // operator-mistakes workbook.
  const std::string workbooks[] = {upperBook, ZEMBRA_EXAMPLES "/channels.xlsx",
                                   ZEMBRA_EXAMPLES "/channels.xls", ZEMBRA_EXAMPLES "/channels.ods",
                                   ZEMBRA_TEST_DATA "/operator_mistakes.xlsx"};
  for (const std::string& workbook : workbooks) {
    // The baseline for each workbook is taken under C.UTF-8 before any case is tried.
    std::setlocale(LC_ALL, "C.UTF-8");
    const Result expected = Run(workbook);
    for (const LocaleCase& c : kLocales) {
      // Resets every category before each case, so the LC_NUMERIC case does not inherit the
      // Turkish or German setting left by the case before it.
      std::setlocale(LC_ALL, "C.UTF-8");
      // setlocale returns null when a locale is not available; without this assertion the case
      // would quietly run under the old locale and pass.
      ASSERT_NE(std::setlocale(c.category, c.locale), nullptr)
          << c.locale << " is not installed: scripts/install-deps makes it";
      const Result got = Run(workbook);
      EXPECT_EQ(got.image, expected.image) << workbook << " under " << c.name;
      EXPECT_EQ(got.report, expected.report) << workbook << " under " << c.name;
      EXPECT_EQ(got.cells, expected.cells) << workbook << " under " << c.name;
      EXPECT_EQ(got.check, expected.check) << workbook << " under " << c.name;
    }
  }
  // Under Turkish the upper-case headers are still found, "11778.5" becomes 11778, "9750.25"
  // becomes 9750 and "h" becomes 'H'.
  std::setlocale(LC_ALL, "tr_TR.UTF-8");
  EXPECT_EQ(Run(upperBook).image,
            ImageBytes({{9750, 10600, 0, 1, "ASTRA"}, {9750, 10600, 1, 1, "HOTBIRD"}},
                       {{11778, 'V', 27500}, {10719, 'H', 27500}}));
}

TEST_F(LocaleIndependence, TheProgramUnderATurkishLocaleWritesTheSameTpFile) {
  ChannelTable upper{"S", {{"#A", "1", "9750", "10600"}, {"", "3840", "27500", "H"}}};
  upper.header = {"PROGNAME(SATENAME)", "FRE(LONGITUDE)", "SYMBOLRATE(LOCALFRE1)",
                  "POLAR(LOCALFRE2)"};
  const std::string book = (dir_.path() / "upper.xlsx").string();
  WriteChannelWorkbook(book, {upper});
  // The second environment sets LC_ALL to empty, which POSIX treats as unset, so only LC_CTYPE
  // carries the Turkish setting.
  for (const char* environment : {"LC_ALL=tr_TR.UTF-8", "LC_ALL= LC_CTYPE=tr_TR.UTF-8"}) {
    const std::string output = (dir_.path() / "tp.bin").string();
    // 2>&1 routes the program's errors into `said` for the failure message; the quotes keep the
    // paths as single shell words.
    const std::string command = std::string("env ") + environment + " " + ZEMBRA_TP + " build '" +
                                book + "' -o '" + output + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    std::string said;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    // pclose returns the child's wait status, and WEXITSTATUS extracts the exit code from it.
    EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 0) << environment << ": " << said;
    EXPECT_EQ(ReadFileBytes(output), ImageBytes({{9750, 10600, 0, 1, "A"}}, {{3840, 'H', 27500}}))
        << environment << ": " << said;
  }
}

}  // namespace
