// Outputs are replaced whole or not at all, and whatever sits at the output
// path (a link, a device, a pipe, a socket) is handled as a careful Unix
// tool handles it. Each case checks what is on disk afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "os/output_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using os::OutputResult;

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class OutputFile : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }
  OutputResult Write(const std::string& path, std::string_view bytes, bool keep = false) {
    error_.clear();
    return os::WriteOutputFile(path, bytes, keep, &error_);
  }
  TempDir dir_;
  std::string error_;
};

TEST_F(OutputFile, RegularFilesAreReplacedWholeKeepingTheirPermissionsButNoSetId) {
  const std::string path = PathOf("tp.bin");
  ASSERT_EQ(Write(path, "first"), OutputResult::Written) << error_;
  EXPECT_EQ(ReadFileBytes(path), "first");
  ::chmod(path.c_str(), 04750);
  ASSERT_EQ(Write(path, "second!"), OutputResult::Written) << error_;
  EXPECT_EQ(ReadFileBytes(path), "second!");
  EXPECT_EQ(ModeOf(path) & 07777, 0750u) << "the set-user-ID bit is not carried over";
  struct stat before {};
  ::stat(path.c_str(), &before);
  EXPECT_EQ(Write(path, "second!", true), OutputResult::Unchanged);
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"tp.bin"}) << "no temporary file left";
}

TEST_F(OutputFile, ALinkIsReplacedNeverWrittenThrough) {
  std::ofstream(PathOf("elsewhere")) << "not ours";
  fs::create_symlink(PathOf("elsewhere"), PathOf("link.bin"));
  fs::create_symlink(PathOf("nowhere"), PathOf("dangling.bin"));
  for (const char* name : {"link.bin", "dangling.bin"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Write(PathOf(name), "tp", true), OutputResult::Written) << error_;
    EXPECT_TRUE(S_ISREG(ModeOf(PathOf(name))));
    EXPECT_EQ(ReadFileBytes(PathOf(name)), "tp");
  }
  EXPECT_EQ(ReadFileBytes(PathOf("elsewhere")), "not ours");
  EXPECT_FALSE(fs::exists(PathOf("nowhere")));
}

TEST_F(OutputFile, DevicesAndPipesAreWrittenNeverReplaced) {
  EXPECT_EQ(Write("/dev/null", "tp", true), OutputResult::Written) << error_;
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
  if (::geteuid() == 0) {  // a device node of our own: /dev/null's numbers
    const std::string node = PathOf("null");
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    EXPECT_EQ(Write(node, "tp", true), OutputResult::Written) << error_;
    EXPECT_TRUE(S_ISCHR(ModeOf(node)));
  }
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Nobody reads: an error at once, not a wait, and the pipe stays.
  EXPECT_EQ(Write(fifo, "tp", true), OutputResult::Failed);
  EXPECT_NE(error_.find("no process reads from the pipe"), std::string::npos) << error_;
  std::string got;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  OutputResult result = OutputResult::Failed;
  for (int i = 0; i < 500 && result == OutputResult::Failed; ++i) {  // until the reader opened it
    result = Write(fifo, "through the pipe", true);
    if (result == OutputResult::Failed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  reader.join();
  EXPECT_EQ(result, OutputResult::Written) << error_;
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST_F(OutputFile, WhatIsNoFileDeviceOrPipeIsRefusedAndKept) {
  const std::string socketPath = PathOf("socket");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(PathOf("folder.bin"));
  const struct {
    std::string path, says;
  } cases[] = {
      {socketPath, "it is a socket"},
      {PathOf("folder.bin"), "it is a folder"},
      {PathOf("missing/tp.bin"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Write(c.path, "tp"), OutputResult::Failed);
    EXPECT_NE(error_.find(c.says), std::string::npos) << error_;
  }
  EXPECT_TRUE(S_ISSOCK(ModeOf(socketPath)));
  EXPECT_TRUE(S_ISDIR(ModeOf(PathOf("folder.bin"))));
  ::close(sock);
}

// A writer killed before its rename leaves a temporary file behind; the
// next write removes it, but not one that a living writer still holds.
TEST_F(OutputFile, TemporaryFilesOfDeadWritersAreRemoved) {
  const std::string orphan = PathOf(os::TempFilePrefix("tp.bin") + "dead");
  const std::string living = PathOf(os::TempFilePrefix("tp.bin") + "live");
  std::ofstream(orphan) << "half";
  std::ofstream(living) << "busy";
  const int held = ::open(living.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ASSERT_EQ(Write(PathOf("tp.bin"), "tp"), OutputResult::Written) << error_;
  EXPECT_FALSE(fs::exists(orphan));
  EXPECT_TRUE(fs::exists(living));
  ::close(held);
}

// In a child: a file size limit makes the write fail like any other (no
// signal), the old file stays and no temporary file is left.
TEST_F(OutputFile, AFileSizeLimitIsAnOrdinaryWriteError) {
  const std::string path = PathOf("tp.bin");
  std::ofstream(path) << "old";
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool failed =
        os::WriteOutputFile(path, std::string(4096, 'x'), false, &error) == OutputResult::Failed;
    ::_exit(failed && error == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"tp.bin"});
}

// Writers killed at random moments: the output is always the old bytes or
// the new ones, and once a writer finishes no temporary file is left.
TEST_F(OutputFile, WritersKilledAtRandomLeaveTheOldFileOrTheNew) {
  const std::string path = PathOf("tp.bin");
  const std::string first(1 << 20, 'a'), second(1 << 20, 'b');
  ASSERT_EQ(Write(path, first), OutputResult::Written);
  std::mt19937 random(42);
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0;; ++i) {
        std::string error;
        os::WriteOutputFile(path, i % 2 ? first : second, false, &error);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string now = ReadFileBytes(path);
    ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size();
  }
  ASSERT_EQ(Write(path, first), OutputResult::Written) << error_;
  EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"tp.bin"});
}

}  // namespace
