// Files read at offsets, on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/byte_source.h"

namespace os {
namespace {
[[noreturn]] void ThrowCannotRead(int error) {
  throw FileError("cannot read the file: " + SystemReason(error));
}
}  // namespace

std::shared_ptr<const ByteSource> ByteSource::OpenSystemFile(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO put at the path does not hang the open;
  // what was opened is then checked, not what the path named a moment ago.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) throw FileError("there is no file of that name");
  if (fd < 0) ThrowCannotRead(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowCannotRead(error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(S_ISDIR(st.st_mode) ? "it is a folder, not a file"
                                        : "it is not a file (a device, a pipe or a socket)");
  }
  return std::shared_ptr<const ByteSource>(
      new ByteSource(fd, static_cast<std::uint64_t>(st.st_size), {}));
}

void ByteSource::CloseFile() { ::close(static_cast<int>(file_)); }

std::size_t ByteSource::ReadFileAt(std::uint64_t offset, std::size_t n, void* out) const {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(static_cast<int>(file_), static_cast<char*>(out) + done, n - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowCannotRead(errno);
    if (got == 0) break;  // the file shrank while it was read
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace os
