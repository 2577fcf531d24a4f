// zembra-tp as an operator or a build server uses it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "report/LogStd.h"
#include "support/channel_workbook.h"
#include "support/hostile_workbooks.h"
#include "support/temp_dir.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

const std::string kExamples = ZEMBRA_EXAMPLES;

// Each test gets its own TempDir, and SetUp points the report state at it so report files land
// there. TearDown resets it to an empty folder so no later test writes into a folder that is about
// to vanish.
class ZembraTp : public ::testing::Test {
 protected:
  void SetUp() override { report_testing::ResetReportState(dir_.dir()); }
  void TearDown() override { report_testing::ResetReportState(""); }

  // Both streams are emptied before every run, so assertions on out_ and err_ see only the
  // messages of the latest Build. Tests that build several times, and then check the text after
  // the last one, depend on this.
  int Build(const std::string& workbook, const std::string& output) {
    out_.str("");
    err_.str("");
    return zembra_cli::RunBuild(workbook, output, out_, err_);
  }
  // Always writes book.xlsx in the test folder, so a second call replaces the workbook of the
  // first.
  std::string Workbook(const std::vector<ChannelTable>& tables) {
    const std::string path = (dir_.path() / "book.xlsx").string();
    WriteChannelWorkbook(path, tables);
    return path;
  }
  std::string Output() const { return (dir_.path() / "tp.bin").string(); }

  TempDir dir_;
  std::ostringstream out_, err_;
};

// One example in three formats must give byte-identical images. The summary of the first build is
// pinned: 6 satellites, 88 TPs and 460 of 2016 record bytes. The image itself is 2048 bytes and
// opens with the tag "info".
TEST_F(ZembraTp, TheExampleGivesTheSameTpFileFromXlsxXlsAndOds) {
  const std::string fromXls = (dir_.path() / "xls.bin").string();
  const std::string fromOds = (dir_.path() / "ods.bin").string();
  ASSERT_EQ(Build(kExamples + "/channels.xlsx", Output()), zembra_cli::kOk) << err_.str();
  EXPECT_EQ(out_.str(),
            "Wrote " + Output() + ": 6 satellites, 88 TPs, 460 of 2016 record bytes used\n");
  ASSERT_EQ(Build(kExamples + "/channels.xls", fromXls), zembra_cli::kOk) << err_.str();
  const std::string image = ReadFileBytes(Output());
  EXPECT_EQ(image.size(), 2048u);
  EXPECT_EQ(image.substr(0, 4), "info");
  EXPECT_EQ(image, ReadFileBytes(fromXls));
  ASSERT_EQ(Build(kExamples + "/channels.ods", fromOds), zembra_cli::kOk) << err_.str();
  EXPECT_EQ(image, ReadFileBytes(fromOds));
}

// Rebuilding with unchanged bytes must report "Unchanged" and keep the inode. Writing a new file
// and renaming it over the old one would give a new inode, so the equal st_ino proves the file was
// left in place.
TEST_F(ZembraTp, ATpFileThatHoldsTheNewBytesAlreadyIsLeftAlone) {
  const auto book = Workbook({{"S", {{"#A", "1", "9750", "10600"}, {"", "3840", "27500", "H"}}}});
  ASSERT_EQ(Build(book, Output()), zembra_cli::kOk);
  struct stat before {};
  ASSERT_EQ(::stat(Output().c_str(), &before), 0);
  out_.str("");
  ASSERT_EQ(Build(book, Output()), zembra_cli::kOk);
  EXPECT_EQ(out_.str(),
            "Unchanged " + Output() + ": 1 satellite, 1 TP, 22 of 2016 record bytes used\n");
  struct stat after {};
  ASSERT_EQ(::stat(Output().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  // Same size, other bytes: written again.
  std::string image = ReadFileBytes(Output());
  // Flipping the low bit of byte 100 keeps the size at 2048. A size check alone therefore cannot
  // see the change, and the rebuild must compare contents.
  image[100] ^= 1;
  std::ofstream(Output(), std::ios::binary | std::ios::trunc) << image;
  out_.str("");
  ASSERT_EQ(Build(book, Output()), zembra_cli::kOk);
  EXPECT_EQ(out_.str().substr(0, 6), "Wrote ");
  // The rebuilt file equals the image that ImageBytes makes from one satellite and one TP, the
  // same values the workbook holds.
  EXPECT_EQ(ReadFileBytes(Output()), ImageBytes({{9750, 10600, 0, 1, "A"}}, {{3840, 'H', 27500}}));
}

TEST_F(ZembraTp, AFailedImportWritesNoFileAndListsTheReport) {
  std::ofstream(Output(), std::ios::binary) << "old TP file";
  const auto book = Workbook({{"S",
                               {{"#A", "1", "9750", "10600"},
                                {"", "99", "27500", "X"},
                                {"", "", "", ""},
                                {"", "3840", "27500", "H"}}}});
  // A failed import leaves the earlier file byte for byte, prints nothing on stdout, and ends
  // stderr with the report path.
  EXPECT_EQ(Build(book, Output()), zembra_cli::kImportFailed);
  EXPECT_EQ(ReadFileBytes(Output()), "old TP file");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "Error: line[3] Fre(Longitude) is valid\n"
            "Error: line[3] Polar(LocalFre2) is valid\n"
            "Warning: line[4] \"Fre(Longitude)\" Has invalid Data\n"
            "Warning: line[4] \"SymbolRate(LocalFre1)\" Has invalid Data\n"
            "Warning: line[4] \"Polar(LocalFre2)\" Has invalid Data\n"
            "Import of '" +
                book + "' failed; no TP file was written. Report: " + CLogStd::GetReportPath() +
                "\n");
}

TEST_F(ZembraTp, AGoodImportWithReportEntriesSaysWhereTheReportIs) {
  std::vector<ChannelRow> rows = {{"#A", "1", "9750", "10600"}};
  for (int i = 0; i < 21; ++i) rows.push_back({"", std::to_string(10700 + i), "27500", "V"});
  EXPECT_EQ(Build(Workbook({{"S", rows}}), Output()), zembra_cli::kOk);
  EXPECT_EQ(out_.str(),
            "Wrote " + Output() +
                ": 1 satellite, 20 TPs, 98 of 2016 record bytes used; the report has 1 entry: " +
                CLogStd::GetReportPath() + "\n");
  // The report holds exactly one entry, at error level, with the same text stderr would show.
  EXPECT_EQ(ReadFileBytes(CLogStd::GetReportPath()),
            ReportBytes({{kError, "line[23] TP is out of range"}}));
}

// A workbook whose only sheet has a "Remarks" header still builds with kOk and writes the empty
// image. stderr names the four column headers the import looks for.
TEST_F(ZembraTp, NoSheetWithTheFourColumnsStillWritesTheEmptyImageButSaysSo) {
  ChannelTable notes{"Notes", {{"x"}}};
  notes.header = {"Remarks"};
  EXPECT_EQ(Build(Workbook({notes}), Output()), zembra_cli::kOk);
  EXPECT_EQ(ReadFileBytes(Output()), ImageBytes({}, {}));
  EXPECT_NE(err_.str().find(
                "has the columns ProgName(SateName), Fre(Longitude), SymbolRate(LocalFre1) and "
                "Polar(LocalFre2)"),
            std::string::npos)
      << err_.str();
}

// Two cases end in kCannotWrite: a missing parent folder, which gives the system's reason text,
// and a folder given as the output, which gets its own wording.
TEST_F(ZembraTp, AnOutputThatCannotBeWrittenExitsWithTheReason) {
  const auto book = kExamples + "/channels.xlsx";
  EXPECT_EQ(Build(book, (dir_.path() / "no" / "such" / "tp.bin").string()),
            zembra_cli::kCannotWrite);
  EXPECT_NE(err_.str().find("No such file or directory"), std::string::npos) << err_.str();
  EXPECT_EQ(Build(book, dir_.path().string()), zembra_cli::kCannotWrite);
  EXPECT_NE(err_.str().find("it is a folder"), std::string::npos) << err_.str();
}

TEST_F(ZembraTp, CellsShowsWhatTheImportReads) {
  ChannelTable odd{"Odd",
                   {{"#Sat", "19.2E", "9750", "10600"}, {}, {"tp", "10729.5", "22000", " v "}}};
  std::ostringstream out, err;
  EXPECT_EQ(zembra_cli::RunCells(Workbook({odd}), out, err), zembra_cli::kOk);
  EXPECT_EQ(out.str(),
            "Odd$\n"
            "2\t#Sat\t19.2E\t9750.00000000\t10600.00000000\n"
            "3\t\t\t\t\n"
            "4\ttp\t10729.50000000\t22000.00000000\t v \n");
}

// In xlsx strings _x001B_ and _x0007_ are the escaped forms of ESC and BEL. Once read, cells must
// print them as \x1b and \x07, so a listing cannot clear or ring the terminal.
TEST_F(ZembraTp, CellsEscapesWhatCouldDriveTheTerminal) {
  ChannelTable odd{"Odd", {{"#_x001B_[2J_x0007_", "19.2E", "9750", "10600"}}};
  std::ostringstream out, err;
  EXPECT_EQ(zembra_cli::RunCells(Workbook({odd}), out, err), zembra_cli::kOk) << err.str();
  EXPECT_EQ(out.str(), "Odd$\n2\t#\\x1b[2J\\x07\t19.2E\t9750.00000000\t10600.00000000\n");
}

// A damaged workbook fails the build: the old TP file stays, and the
// operator reads which file is damaged and how, on stderr as in the report.
TEST_F(ZembraTp, ADamagedWorkbookNeverReplacesTheTpFile) {
  // A placeholder output is written once before the loop, so each hostile case checks that it is
  // still untouched. SCOPED_TRACE tags any failure with the case name. Every workbook file is
  // named after its case, so the quoted path in the message is unique to that case.
  std::ofstream(Output(), std::ios::binary) << "old TP file";
  for (const HostileWorkbook& hostile : HostileWorkbooks()) {
    SCOPED_TRACE(hostile.name);
    const std::string book = (dir_.path() / hostile.name).string();
    std::ofstream(book, std::ios::binary) << hostile.bytes;
    EXPECT_EQ(Build(book, Output()), zembra_cli::kImportFailed);
    EXPECT_EQ(ReadFileBytes(Output()), "old TP file");
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find("Error: Com error Description: "), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("'" + book + "'"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(hostile.mentions), std::string::npos) << err_.str();
  }
  // A workbook that does not exist is pinned to its exact text, including the "\r\n
  // Message:Unspecified error" tail.
  std::ostringstream out, err;
  EXPECT_EQ(zembra_cli::RunCells((dir_.path() / "none.xlsx").string(), out, err),
            zembra_cli::kImportFailed);
  EXPECT_EQ(
      err.str(),
      "Error: Open excel file failed!\nError: Com error Description: Cannot open the workbook '" +
          (dir_.path() / "none.xlsx").string() +
          "': there is no file of that name.\r\n Message:Unspecified error\n");
}

// Names in other character sets than the locale's open as any other, and
// are shown with their odd bytes escaped.
TEST_F(ZembraTp, AWorkbookNamedInLatin1OrGbkBuildsTheSameTpFile) {
  // The reference image is built first. Each copy under a non-ASCII name must then give the same
  // bytes, and its summary must never hold the raw name bytes.
  ASSERT_EQ(Build(kExamples + "/channels.xlsx", Output()), zembra_cli::kOk) << err_.str();
  const std::string image = ReadFileBytes(Output());
  // Each name is a copy of a literal. The copies and their .bin outputs are separate files in the
  // test folder, so no case overwrites another.
  for (const std::string name : {"caf\xe9.xlsx", "\xd6\xd0\xd0\xc7.xlsx"}) {
    const std::string book = (dir_.path() / name).string();
    fs::copy_file(kExamples + "/channels.xlsx", book);
    const std::string tp = book + ".bin";
    ASSERT_EQ(Build(book, tp), zembra_cli::kOk) << err_.str();
    EXPECT_EQ(ReadFileBytes(tp), image);
    EXPECT_EQ(out_.str().find(name), std::string::npos) << "raw bytes reach the terminal";
  }
  // Build clears out_ each time, so after the loop it holds only the summary for the last,
  // GBK-named workbook, whose bytes must appear escaped.
  EXPECT_NE(out_.str().find("\\xd6\\xd0\\xd0\\xc7.xlsx.bin: 6 satellites"), std::string::npos)
      << out_.str();
}

// Hands the whole string to the shell through popen, so program may be a shell prefix such as
// "ulimit -f 1; ..." or "bash". Arguments are not quoted here; callers quote paths that need it.
// The added "2>&1" attaches to the last command in the string. When arguments end in "; echo $?",
// it applies to echo, and the program's own redirections stand. Output is read in chunks of up to
// 256 bytes, and the exit code comes from WEXITSTATUS.
std::pair<int, std::string> RunProgram(const std::string& arguments,
                                       const std::string& program = ZEMBRA_TP) {
  const std::string command = program + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = ::pclose(pipe);
  return {WEXITSTATUS(status), output};
}

// Checks the version line, that --help exits 0 and usage errors for no arguments, for build
// without an output and for an unknown command. The unknown-command message is pinned, including
// the list of commands. Also checks that an unknown --charset is named in the error and that check
// succeeds on the example, plain and with --json.
TEST(ZembraTpProgram, VersionHelpAndUsageErrors) {
  EXPECT_EQ(RunProgram("--version"), std::make_pair(0, std::string("zembra-tp 1.0.0\n")));
  const auto help = RunProgram("--help");
  EXPECT_EQ(help.first, 0);
  EXPECT_NE(help.second.find("build"), std::string::npos);
  EXPECT_EQ(RunProgram("").first, zembra_cli::kUsageError);
  EXPECT_EQ(RunProgram("build only-a-workbook.xlsx").first, zembra_cli::kUsageError);
  const auto unknown = RunProgram("frobnicate");
  EXPECT_EQ(unknown.first, zembra_cli::kUsageError);
  EXPECT_EQ(
      unknown.second,
      "zembra-tp: unknown command 'frobnicate'; the commands are build, check, cells, show, diff, "
      "export and new (zembra-tp --help)\n");
  const auto charset = RunProgram("show any.bin --charset NO-SUCH-SET");
  EXPECT_EQ(charset.first, zembra_cli::kUsageError);
  EXPECT_NE(charset.second.find("unknown character set 'NO-SUCH-SET'"), std::string::npos);
  EXPECT_NE(help.second.find("Exit status:"), std::string::npos);
  EXPECT_NE(RunProgram("cells --help").second.find(".ods"), std::string::npos);
  EXPECT_EQ(RunProgram("check " + kExamples + "/channels.xlsx").first, zembra_cli::kOk);
  EXPECT_EQ(RunProgram("check --json " + kExamples + "/channels.xlsx").first, zembra_cli::kOk);
}

// Each tolerance is wrapped in single quotes, so the empty string reaches the program as an empty
// argument instead of vanishing. NaN, infinity, a negative, an overflowing "1e999", "101" and a
// value with a unit must all be usage errors naming --tolerance. 0.5 may end in any status but a
// usage error.
TEST(ZembraTpProgram, NumericOptionsAreCheckedAndRepeatableFlagsShowOneValue) {
  const std::string book = kExamples + "/channels.xlsx";
  const std::string list = ZEMBRA_TEST_DATA "/lists/satellites.xml";
  for (const char* tolerance : {"nan", "inf", "-1", "1e999", "101", "2MHz", ""}) {
    const auto run =
        RunProgram("check " + book + " --against " + list + " --tolerance '" + tolerance + "'");
    EXPECT_EQ(run.first, zembra_cli::kUsageError) << tolerance << "\n" << run.second;
    EXPECT_NE(run.second.find("--tolerance"), std::string::npos) << run.second;
  }
  EXPECT_NE(RunProgram("check " + book + " --against " + list + " --tolerance 0.5").first,
            zembra_cli::kUsageError);
  const std::string checkHelp = RunProgram("check --help").second;
  const std::string newHelp = RunProgram("new --help").second;
  // Options in the command help show a metavar that says what they take, and never the generic
  // "TEXT ... REQUIRED".
  EXPECT_NE(checkHelp.find("--against LIST "), std::string::npos) << checkHelp;
  EXPECT_NE(checkHelp.find("--tolerance MHZ "), std::string::npos) << checkHelp;
  EXPECT_NE(newHelp.find("--sat LONGITUDE "), std::string::npos) << newHelp;
  EXPECT_EQ((checkHelp + newHelp).find("TEXT ... REQUIRED    a satellite"), std::string::npos);
}

// The program itself: what export writes builds the same TP file again.
TEST_F(ZembraTp, TheProgramExportsAWorkbookThatBuildsTheSameTpFile) {
  ASSERT_EQ(Build(kExamples + "/channels.xlsx", Output()), zembra_cli::kOk) << err_.str();
  const std::string book = (dir_.path() / "exported.xlsx").string();
  const auto [status, output] = RunProgram("export " + Output() + " -o " + book);
  ASSERT_EQ(status, zembra_cli::kOk) << output;
  EXPECT_EQ(output, "Wrote " + book + ": 6 satellites, 88 TP rows\n");
  const std::string again = (dir_.path() / "again.bin").string();
  ASSERT_EQ(Build(book, again), zembra_cli::kOk) << err_.str();
  EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(Output()));
}

// The program reaches glibc's converters for other character sets.
TEST_F(ZembraTp, TheProgramShowsNamesInAnotherCharset) {
  // Two bytes replace two bytes, so the image stays 2048 bytes and every later offset holds. show
  // must convert the GBK pair back to UTF-8 in front of the untouched "iaSat 7".
  ASSERT_EQ(Build(kExamples + "/channels.xlsx", Output()), zembra_cli::kOk) << err_.str();
  std::string image = ReadFileBytes(Output());
  const std::size_t name = image.find("AsiaSat 7");
  ASSERT_NE(name, std::string::npos);
  image.replace(name, 2, "\xD6\xD0");  // GBK for U+4E2D
  std::ofstream(Output(), std::ios::binary | std::ios::trunc) << image;
  const auto [status, output] = RunProgram("show " + Output() + " --charset GBK");
  EXPECT_EQ(status, zembra_cli::kOk);
  EXPECT_NE(output.find("\u4e2diaSat 7\n"), std::string::npos) << output;
}

// What sits at the output path decides how it is written; each case checks
// what is on disk afterwards.
TEST_F(ZembraTp, OutputsThatAreDevicesLinksOrTooLarge) {
  const std::string book = kExamples + "/channels.xlsx";
  // /dev/null is written through: lstat afterwards must still see a character device, not a
  // regular file put in its place.
  EXPECT_EQ(Build(book, "/dev/null"), zembra_cli::kOk) << err_.str();
  struct stat st {};
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node stays";
  // A link is replaced by the TP file, never followed.
  std::ofstream(dir_.path() / "elsewhere") << "not a TP file";
  // The output path is a link to a plain file. After the build, the target keeps its text and the
  // path itself is a regular file.
  fs::create_symlink(dir_.path() / "elsewhere", Output());
  EXPECT_EQ(Build(book, Output()), zembra_cli::kOk) << err_.str();
  EXPECT_EQ(ReadFileBytes(dir_.path() / "elsewhere"), "not a TP file");
  ASSERT_EQ(::lstat(Output().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Past a file size limit: exit 3 naming the output, the old file kept and
  // no temporary file left (the program ignores SIGXFSZ).
  const std::string image = ReadFileBytes(Output());
  const std::string small = (dir_.path() / "small.bin").string();
  std::ofstream(small) << "old";
  // The size limit is too small for the 2048-byte image. The program must exit with kCannotWrite
  // and name the output, and the earlier "old" content must survive.
  const auto [status, output] =
      RunProgram("build " + book + " -o " + small, "ulimit -f 1; " + std::string(ZEMBRA_TP));
  EXPECT_EQ(status, zembra_cli::kCannotWrite) << output;
  EXPECT_EQ(output, "zembra-tp: cannot write '" + small + "': File too large\n");
  EXPECT_EQ(ReadFileBytes(small), "old");
  // Lists the folder to show no scratch file is left. Only the report folder Log, the link target
  // and the two outputs may remain.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Log", "elsewhere", "small.bin", "tp.bin"}));
}

// Export refuses .ods as a usage error and creates nothing. The ".XLSX" check ignores case, and a
// link at the target is replaced by a regular file while the link's target keeps its text. A zip
// archive, which an xlsx file is, starts with "PK".
TEST_F(ZembraTp, ExportReplacesLinksKeepsTheOldWorkbookOnFailureAndWritesXlsxOnly) {
  ASSERT_EQ(Build(kExamples + "/channels.xlsx", Output()), zembra_cli::kOk) << err_.str();
  // The same streams serve both RunExport calls without being cleared, so the error text shown on
  // failure may include the first call's message.
  std::ostringstream out, err;
  EXPECT_EQ(zembra_cli::RunExport(Output(), (dir_.path() / "back.ods").string(), {}, out, err),
            zembra_cli::kUsageError);
  EXPECT_NE(err.str().find("export writes .xlsx workbooks"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(dir_.path() / "back.ods"));
  const fs::path book = dir_.path() / "back.XLSX";
  std::ofstream(dir_.path() / "elsewhere") << "not a workbook";
  fs::create_symlink(dir_.path() / "elsewhere", book);
  EXPECT_EQ(zembra_cli::RunExport(Output(), book.string(), {}, out, err), zembra_cli::kOk)
      << err.str();
  EXPECT_EQ(ReadFileBytes(dir_.path() / "elsewhere"), "not a workbook");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(book)));
  const std::string exported = ReadFileBytes(book);
  EXPECT_EQ(exported.substr(0, 2), "PK");
  // No room for the new workbook (a size limit stands in for a full disk).
  const auto [status, output] = RunProgram("export " + Output() + " -o " + book.string(),
                                           "ulimit -f 4; " + std::string(ZEMBRA_TP));
  EXPECT_EQ(status, zembra_cli::kCannotWrite) << output;
  EXPECT_NE(output.find("File too large"), std::string::npos) << output;
  EXPECT_EQ(ReadFileBytes(book), exported);
}

// When the report cannot be written, zembra-tp says so instead of naming a
// file that does not hold the entries.
TEST_F(ZembraTp, AReportThatCannotBeWrittenIsToldNotClaimed) {
  // A folder at the report path makes writing the report fail with "Is a directory".
  fs::create_directory(CLogStd::GetReportPath());
  std::vector<ChannelRow> rows = {{"#A", "1", "9750", "10600"}};
  for (int i = 0; i < 21; ++i) rows.push_back({"", std::to_string(10700 + i), "27500", "V"});
  EXPECT_EQ(Build(Workbook({{"S", rows}}), Output()), zembra_cli::kOk);
  const std::string why =
      "The report could not be written: '" + CLogStd::GetReportPath() + "': Is a directory\n";
  // The build still succeeds. Its summary leaves out the report, and stderr carries the entry and
  // then the reason.
  EXPECT_EQ(out_.str(),
            "Wrote " + Output() + ": 1 satellite, 20 TPs, 98 of 2016 record bytes used\n");
  EXPECT_EQ(err_.str(), "Error: line[23] TP is out of range\n" + why);
  // A workbook the import rejects ends its failure line with the same reason where the report path
  // would stand.
  EXPECT_EQ(Build(Workbook({{"S", {{"#A", "1", "1", "1"}}}}), Output()), zembra_cli::kImportFailed);
  EXPECT_NE(err_.str().find("failed; no TP file was written. " + why), std::string::npos)
      << err_.str();
}

}  // namespace

namespace {

// The help fits a console of 80 columns, whatever the command; a command's
// help fits a screen and gives its own exit statuses and an example, not
// the whole list of the program's.
TEST(ZembraTpHelp, EveryLineFitsEightyColumns) {
  // Every help text exits 0 and keeps each line to at most 80 characters. The main help, with an
  // empty command, is exempt from the rest. Each command name keeps its trailing space, so
  // "Example: zembra-tp build " only matches an example of that very command. Fewer than 30 lines,
  // an exit-status line, no "Reports:" section and no " TEXT" metavar are required of each command
  // help.
  for (const char* command :
       {"", "build ", "check ", "cells ", "show ", "diff ", "export ", "new "}) {
    const auto [status, help] = RunProgram(std::string(command) + "--help");
    EXPECT_EQ(status, 0);
    std::istringstream lines(help);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
      EXPECT_LE(line.size(), 80u) << command << "--help: " << line;
    if (*command == '\0') continue;
    EXPECT_LT(count, 30) << command;
    EXPECT_NE(help.find("\nExit status: 0 "), std::string::npos) << command;
    EXPECT_NE(help.find("\nExample: zembra-tp " + std::string(command)), std::string::npos)
        << command;
    EXPECT_EQ(help.find("Reports:"), std::string::npos) << command;
    EXPECT_EQ(help.find(" TEXT"), std::string::npos) << command << ": a metavar that says nothing";
  }
  EXPECT_NE(RunProgram("--help").second.find("$XDG_STATE_HOME/zembra-tool/Log/"),
            std::string::npos);
  // "  -x,--long   " is 14 characters, so continuation lines are indented by 14 spaces. At width
  // 30, "  -x,--long   one two three" is 27 characters, and adding " four" would make 32, so the
  // break falls there.
  EXPECT_EQ(zembra_cli::WrapHelp("  -x,--long   one two three four five six", 30),
            "  -x,--long   one two three\n              four five six");
  // At width 12, "paragraph one" would be 13 characters, so the line breaks after "paragraph". The
  // empty line between paragraphs is kept.
  EXPECT_EQ(zembra_cli::WrapHelp("short\n\nparagraph one two", 12), "short\n\nparagraph\none two");
}

// Runs a bash script (the program is $Z in it); what it prints.
std::string RunScript(const TempDir& dir, const std::string& text) {
  const std::string script = (dir.path() / "run.sh").string();
  std::ofstream(script) << "Z='" << ZEMBRA_TP << "'\n" << text << '\n';
  return RunProgram(script, "bash").second;
}

// Standard output is an output like any other: the product never mixes with
// messages, and a write that fails is an error with its reason.
TEST(ZembraTpStandardOutput, TheProductAloneGoesToStandardOutput) {
  // The image goes through a link to /dev/stdout, and the shell sends standard output to a file.
  // Exactly 2048 bytes opening with "info" show the summary did not mix in, and echo prints the
  // status 0.
  TempDir dir;
  const std::string image = (dir.path() / "img.bin").string();
  const std::string book = kExamples + "/channels.xlsx";
  // Through a link of our own: a test never writes to the machine's /dev.
  const std::string stdoutLink = (dir.path() / "stdout").string();
  std::filesystem::create_symlink("/dev/stdout", stdoutLink);
  const auto [status, said] = RunProgram("build '" + book + "' -o '" + stdoutLink +
                                         "' 2>/dev/null >'" + image + "'; echo $?");
  EXPECT_EQ(said, "0\n");
  const std::string bytes = ReadFileBytes(image);
  EXPECT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(bytes.substr(0, 4), "info");
  // Through a pipe, too; the summary goes to standard error.
  EXPECT_EQ(RunProgram("build '" + book + "' -o '" + stdoutLink + "' 2>/dev/null | wc -c").second,
            "2048\n");
  // "2>&1 >/dev/null" sends stderr to the captured stream before stdout is thrown away, so what
  // comes back is the summary alone, naming the link.
  EXPECT_NE(RunScript(dir, "\"$Z\" build '" + book + "' -o '" + stdoutLink + "' 2>&1 >/dev/null")
                .find("Wrote " + stdoutLink + ": 6 satellites"),
            std::string::npos);
  // export through a link to /dev/stdout: the workbook alone.
  const std::string link = (dir.path() / "out.xlsx").string();
  std::filesystem::create_symlink("/dev/stdout", link);
  const std::string exported = (dir.path() / "exported.xlsx").string();
  // The exported workbook lands in the file through the link, starting with "PK" and holding no
  // "Wrote".
  EXPECT_EQ(RunScript(dir, "\"$Z\" export '" + image + "' -o '" + link + "' 2>/dev/null >'" +
                               exported + "'; echo $?"),
            "0\n");
  EXPECT_EQ(ReadFileBytes(exported).substr(0, 2), "PK");
  EXPECT_EQ(ReadFileBytes(exported).find("Wrote"), std::string::npos);
}

// As root too: a link to the standard output (a link of our own to
// /proc/self/fd/1, or to /dev/stdout) is written through while the stream
// is open, and refused when it was closed; it is never replaced, and no
// file of ours takes a closed stream's number.
TEST(ZembraTpStandardOutput, LinksToStandardOutputSurviveEveryStreamState) {
  TempDir dir;
  const std::string book = kExamples + "/channels.xlsx";
  const std::string file = (dir.path() / "file").string();
  // For each spelling of standard output there are three cases. With stdout closed, the build must
  // refuse and print status 3, the literal that the file-size case pairs with kCannotWrite. To a
  // file or a pipe it writes the 2048 bytes. Afterwards the link must still point where it did.
  for (const char* target : {"/proc/self/fd/1", "/dev/stdout", "/dev/fd/1"}) {
    SCOPED_TRACE(target);
    const std::string link = (dir.path() / "link").string();
    fs::remove(link);
    fs::create_symlink(target, link);
    const std::string build = "\"$Z\" build '" + book + "' -o '" + link + "'";
    const std::string closed = RunScript(dir, build + " 2>&1 >&-; echo $?");
    EXPECT_NE(closed.find("cannot write '" + link + "': standard output is closed\n3\n"),
              std::string::npos)
        << closed;
    EXPECT_EQ(RunScript(dir, build + " 2>/dev/null >'" + file + "'; echo $?"), "0\n");
    EXPECT_EQ(ReadFileBytes(file).size(), 2048u);
    EXPECT_EQ(RunScript(dir, build + " 2>/dev/null | wc -c"), "2048\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), target);
  }
  // A link into /dev to nothing, or to a descriptor not open: refused, kept.
  for (const char* target : {"/dev/zembra-test-no-such-device", "/proc/self/fd/9"}) {
    const std::string link = (dir.path() / "dangling").string();
    fs::remove(link);
    fs::create_symlink(target, link);
    EXPECT_EQ(RunScript(dir, "\"$Z\" build '" + book + "' -o '" + link + "' 2>/dev/null; echo $?"),
              "3\n")
        << target;
    EXPECT_EQ(fs::read_symlink(link), target);
  }
  // With every standard stream closed, export's scratch files take other
  // numbers: the workbook is whole and holds no message; the summary that
  // had no stream to go to is still an error.
  const std::string image = (dir.path() / "img.bin").string();
  ASSERT_EQ(RunProgram("build '" + book + "' -o '" + image + "'").first, 0);
  const std::string exported = (dir.path() / "exported.xlsx").string();
  // All three standard streams are closed. The exit is 3, because the summary has nowhere to go.
  // The workbook must still rebuild to the same image, which shows no scratch file took descriptor
  // 0, 1 or 2 and got messages written into it.
  EXPECT_EQ(
      RunScript(dir, "\"$Z\" export '" + image + "' -o '" + exported + "' <&- >&- 2>&-; echo $?"),
      "3\n");
  const std::string again = (dir.path() / "again.bin").string();
  EXPECT_EQ(RunProgram("build '" + exported + "' -o '" + again + "'").first, 0);
  EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(image));
}

TEST(ZembraTpStandardOutput, AFullDiskOnStandardOutputExitsThreeSayingWhy) {
  TempDir dir;
  const std::string book = kExamples + "/channels.xlsx";
  const std::string image = (dir.path() / "img.bin").string();
  ASSERT_EQ(RunProgram("build '" + book + "' -o '" + image + "'").first, 0);
  const std::string other = (dir.path() / "other.bin").string();
  ASSERT_EQ(RunProgram("build '" + kExamples + "/channels.ods' -o '" + other + "'").first, 0);
  std::string changed = ReadFileBytes(other);
  changed[33] ^= 1;  // another local frequency: diff has something to say
  std::ofstream(other, std::ios::binary | std::ios::trunc) << changed;
  // Each command that writes to standard output is sent to /dev/full, which fails every write with
  // ENOSPC. Each must end with status 3 and name that reason.
  for (const std::string& command : std::vector<std::string>{
           "cells '" + book + "'", "check --json '" + book + "'", "show '" + image + "'",
           "diff '" + image + "' '" + other + "'", "--help"}) {
    SCOPED_TRACE(command);
    const std::string said = RunScript(dir, "\"$Z\" " + command + " 2>&1 >/dev/full; echo $?");
    EXPECT_EQ(said.substr(said.size() - 2), "3\n") << said;
    EXPECT_NE(said.find("cannot write to standard output: No space left on device"),
              std::string::npos)
        << said;
  }
}

TEST(ZembraTpStandardOutput, AClosedPipeEndsCellsAtOnce) {
  // A workbook of many rows; `head -1` closes the pipe after the first line.
  TempDir dir;
  // 20000 rows with frequencies cycling from 10700 to 13699 make cells print far more than head
  // reads, so the pipe closes mid-listing.
  std::vector<ChannelRow> rows = {{"#A", "1", "9750", "10600"}};
  for (int i = 0; i < 20000; ++i)
    rows.push_back({"", std::to_string(10700 + i % 3000), "27500", "V"});
  const std::string book = (dir.path() / "big.xlsx").string();
  WriteChannelWorkbook(book, {{"S", rows}});
  // As shell tools do: the signal ends it, and nothing is said.
  // (the signal's default restored, whatever the test runner ignores)
  EXPECT_EQ(RunScript(dir, "env --default-signal=PIPE \"$Z\" cells '" + book +
                               "' 2>err | head -1 >/dev/null\necho ${PIPESTATUS[0]}; cat err"),
            "141\n");
  // With SIGPIPE ignored, as some shells and services run programs: exit 3
  // with the reason.
  EXPECT_EQ(RunScript(dir, "trap '' PIPE\n\"$Z\" cells '" + book +
                               "' 2>err | head -1 >/dev/null\necho ${PIPESTATUS[0]}; cat err"),
            "3\nzembra-tp: cannot write to standard output: Broken pipe\n");
}

TEST(ZembraTpReport, AKilledImportLeavesTheStartOfItsReport) {
  // A workbook whose every TP row is out of range: an entry each.
  TempDir dir;
  // Frequency 99999 makes every one of the 30000 TP rows an out-of-range entry, so the report
  // grows steadily while the import runs.
  std::vector<ChannelRow> rows = {{"#A", "1", "9750", "10600"}};
  for (int i = 0; i < 30000; ++i) rows.push_back({"", "99999", "27500", "V"});
  WriteChannelWorkbook((dir.path() / "book.xlsx").string(), {{"S", rows}});
  // A copy of the program of its own, so that the report goes beside it,
  // killed once the report has its first entries.
  const std::string said =
      RunScript(dir, "cd '" + dir.dir() +
                         "' && cp \"$Z\" zt\n./zt build book.xlsx -o out.bin >/dev/null 2>&1 &\n"
                         "while kill -0 $! && [ \"$(stat -c %s Log/*.html 2>/dev/null || echo 0)\" "
                         "-lt 70000 ]; do :; done\n"
                         "kill -9 $!; wait $!; echo $?; cp Log/*.html killed\n"
                         "basename Log/*.html >name\n"
                         "[ -e out.bin ] || echo no TP file");
  // A loaded machine may let the import end before the kill comes.
  if (said.find("137\n") == std::string::npos) GTEST_SKIP() << "not killed in time: " << said;
  EXPECT_NE(said.find("no TP file"), std::string::npos) << said;
  const std::string killed = ReadFileBytes((dir.path() / "killed").string());
  // The full run must write the report under the same name as the killed run, or the path read
  // below would not match.
  RunScript(dir, "cd '" + dir.dir() + "' && ./zt build book.xlsx -o out.bin");
  std::string name = ReadFileBytes((dir.path() / "name").string());
  // basename ends its output with a newline, and the path below needs the bare name.
  if (!name.empty()) name.pop_back();  // the line feed
  const std::string complete = ReadFileBytes((dir.path() / "Log" / name).string());
  // The entries written before the kill, as the whole import writes them.
  EXPECT_LT(killed.size(), complete.size());
  EXPECT_GE(killed.size(), 70000u);
  EXPECT_EQ(complete.substr(0, killed.size()), killed);
}

TEST(ZembraTpOutputs, ALinkUnderDevShmToAFileIsReplacedNotWrittenThrough) {
  TempDir dir;
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  const std::string target = (dir.path() / "target").string();
  std::ofstream(target) << "keep";
  // The process id in the name keeps runs that happen at the same time from sharing one link under
  // the shared /dev/shm.
  const std::string link = "/dev/shm/zembra-link-" + std::to_string(::getpid());
  std::filesystem::create_symlink(target, link);
  const auto [status, said] =
      RunProgram("build '" + kExamples + "/channels.xlsx' -o '" + link + "'");
  // Unlike the links to standard output, a link under /dev that points to a plain file is replaced
  // by the image. The target keeps "keep", and the path becomes a regular 2048-byte file.
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(ReadFileBytes(target), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(link).size(), 2048u);
  std::filesystem::remove(link);
}

}  // namespace
