// Standard output and standard error keep every byte, in order, whatever
// the texts' lengths: lines longer than the streams' buffer, many short
// lines, and a text without a line end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "os/standard_output.h"
#include "support/temp_dir.h"

namespace {

// What the process writes to a descriptor while it is pointed at a file.
class Captured {
 public:
  Captured(int fd, const std::filesystem::path& path) : fd_(fd), saved_(::dup(fd)), path_(path) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, fd);
    ::close(file);
  }
  std::string Finish() {
    ::dup2(saved_, fd_);
    ::close(saved_);
    return ReadFileBytes(path_);
  }

 private:
  int fd_, saved_;
  std::filesystem::path path_;
};

TEST(StandardStreams, EveryByteComesOutInOrder) {
  std::vector<std::string> pieces = {std::string(200000, 'a'), "\n"};
  for (int k = 0; k < 20000; ++k) pieces.push_back("line " + std::to_string(k) + "\n");
  pieces.push_back(std::string(70000, 'b'));
  pieces.push_back("\nno line end");
  std::string expected;
  for (const auto& piece : pieces) expected += piece;

  TempDir dir;
  for (const auto& [fd, stream] : {std::pair{STDOUT_FILENO, &os::StandardOutput()},
                                   std::pair{STDERR_FILENO, &os::StandardError()}}) {
    Captured captured(fd, dir.path() / "captured");
    for (const auto& piece : pieces) *stream << piece;
    stream->flush();
    const std::string got = captured.Finish();
    ASSERT_EQ(got.size(), expected.size()) << "descriptor " << fd;
    EXPECT_TRUE(got == expected) << "descriptor " << fd;
  }
}

}  // namespace
