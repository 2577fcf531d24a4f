// Whatever sits at an output path or at today's report path, on either
// system: one table of target kinds, with what the output writer and the
// report make of each. A row a system cannot have (a link where links need
// a privilege) is skipped with the reason; the POSIX-only kinds (pipes,
// sockets, size limits, writers killed mid-file) have tests of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "os/output_file.h"
#include "os/system.h"
#include "platform/codepage.h"
#include "report/LogStd.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Puts a kind of target into the folder and returns the path to write;
// *skip says why this system cannot have it.
using MakeTarget = std::function<fs::path(const fs::path& dir, std::string* skip)>;

bool Link(const fs::path& to, const fs::path& at, std::string* skip) {
  std::error_code ec;
  fs::create_symlink(to, at, ec);
  if (ec) *skip = "no symbolic links here: " + ec.message();
  return !ec;
}

struct TargetKind {
  const char* name;
  MakeTarget make;
  os::OutputResult written;  // what the writer gives
  bool holdsBytes;           // afterwards the path holds the bytes written
  bool reportFails;          // the report at such a path is refused (kept, and told)
};

const fs::path kName = "target.bin";

std::vector<TargetKind> Kinds() {
  const auto precious = [](const fs::path& dir) {
    std::ofstream(dir / "elsewhere", std::ios::binary) << "precious";
    return dir / "elsewhere";
  };
  return {
      {"a new name", [](const fs::path& dir, std::string*) { return dir / kName; },
       os::OutputResult::Written, true, false},
      {"a regular file",
       [](const fs::path& dir, std::string*) {
         std::ofstream(dir / kName, std::ios::binary) << "old bytes";
         return dir / kName;
       },
       os::OutputResult::Written, true, false},
      {"a link to a file",
       [&](const fs::path& dir, std::string* skip) {
         Link(precious(dir), dir / kName, skip);
         return dir / kName;
       },
       os::OutputResult::Written, true, false},
      {"a dangling link",
       [](const fs::path& dir, std::string* skip) {
         Link(dir / "nowhere", dir / kName, skip);
         return dir / kName;
       },
       os::OutputResult::Written, true, false},
      {"a folder",
       [](const fs::path& dir, std::string*) {
         fs::create_directory(dir / kName);
         return dir / kName;
       },
       os::OutputResult::Failed, false, true},
      {"a name in a missing folder",
       [](const fs::path& dir, std::string*) { return dir / "missing" / kName; },
       os::OutputResult::Failed, false, true},
      {"the null device",
       [](const fs::path&, std::string*) {
         return os::kWindows ? fs::path("NUL") : fs::path("/dev/null");
       },
       os::OutputResult::Written, false, false},
  };
}

class TargetKinds : public ::testing::Test {
 protected:
  void TearDown() override { report_testing::ResetReportState(""); }
};

TEST_F(TargetKinds, TheWriterReplacesFilesAndLinksWritesDevicesAndRefusesTheRest) {
  for (const TargetKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    std::string skip;
    const fs::path path = kind.make(dir.path(), &skip);
    if (!skip.empty()) {
      std::cout << "[ SKIPPED  ] " << kind.name << ": " << skip << '\n';
      continue;
    }
    std::string reason;
    EXPECT_EQ(os::WriteOutputFile(path, "new bytes", false, &reason), kind.written) << reason;
    EXPECT_EQ(reason.empty(), kind.written != os::OutputResult::Failed) << reason;
    if (kind.holdsBytes) {
      EXPECT_FALSE(fs::is_symlink(path)) << "a link is replaced, never written through";
      EXPECT_EQ(ReadFileBytes(path), "new bytes");
    }
    if (fs::exists(dir.path() / "elsewhere")) {
      EXPECT_EQ(ReadFileBytes(dir.path() / "elsewhere"), "precious");
    }
    if (kind.name == std::string("a folder")) {
      EXPECT_TRUE(fs::is_directory(path));
    }
    // No temporary file is left behind, whatever happened.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".zembra-tmp."), std::string::npos)
          << entry.path();
    }
  }
}

TEST_F(TargetKinds, AFileThatHoldsTheBytesAlreadyIsLeftAlone) {
  TempDir dir;
  std::ofstream(dir.path() / kName, std::ios::binary) << "same";
  std::string reason;
  EXPECT_EQ(os::WriteOutputFile(dir.path() / kName, "same", true, &reason),
            os::OutputResult::Unchanged);
  EXPECT_EQ(os::WriteOutputFile(dir.path() / kName, "other", true, &reason),
            os::OutputResult::Written);
  EXPECT_EQ(ReadFileBytes(dir.path() / kName), "other");
}

TEST_F(TargetKinds, TemporaryFilesOfDeadWritersAreSweptAway) {
  TempDir dir;
  const fs::path orphan = dir.path() / (os::TempFilePrefix(kName.string()) + "dead");
  std::ofstream(orphan) << "half a TP file";
  std::string reason;
  ASSERT_EQ(os::WriteOutputFile(dir.path() / kName, "bytes", false, &reason),
            os::OutputResult::Written)
      << reason;
  EXPECT_FALSE(fs::exists(orphan));
}

// Today's report at each kind of path: a file of its own, a link replaced
// and never followed, and whatever cannot hold it kept and told.
TEST_F(TargetKinds, TheReportIsAFileOfItsOwnOrIsToldMissing) {
  for (const TargetKind& kind : Kinds()) {
    if (kind.name == std::string("the null device") ||
        kind.name == std::string("a name in a missing folder"))
      continue;  // no such thing at the report's own path
    SCOPED_TRACE(kind.name);
    TempDir program;
    report_testing::ResetReportState(program.dir());
    const fs::path report = platform::NativePath(CLogStd::GetReportPath());
    std::string skip;
    const fs::path made = kind.make(report.parent_path(), &skip);
    if (!skip.empty()) {
      std::cout << "[ SKIPPED  ] " << kind.name << ": " << skip << '\n';
      continue;
    }
    if (fs::is_symlink(made) || fs::exists(made)) fs::rename(made, report);
    std::string failure;
    {
      ReportSession session;
      CLogStd(__LINE__, CLogStd::LevelError).WriteText("Open excel file failed!");
      failure = session.WriteFailure();
    }
    EXPECT_EQ(!failure.empty(), kind.reportFails) << failure;
    if (kind.reportFails) {
      EXPECT_NE(failure.find(platform::Printable(CLogStd::GetReportPath())), std::string::npos)
          << failure;
    } else {
      EXPECT_FALSE(fs::is_symlink(report));
      EXPECT_NE(ReadFileBytes(report).find("Open excel file failed!"), std::string::npos);
    }
    const fs::path elsewhere = report.parent_path() / "elsewhere";
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(ReadFileBytes(elsewhere), "precious");
    }
  }
}

}  // namespace
