// Reading a scratch file back through its descriptor, on POSIX and in the
// browser alike.
#include <unistd.h>

#include <cerrno>

#include "os/file_error.h"
#include "os/scratch_file.h"

namespace os {

bool ScratchFile::ReadAll(std::string& bytes, std::string* reason) const {
  const int fd = static_cast<int>(file_);
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    *reason = SystemReason(errno);
    return false;
  }
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = SystemReason(errno);
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace os
