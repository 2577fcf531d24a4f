#include <unistd.h>

#include <cerrno>

#include "os/file_error.h"
#include "os/standard_output.h"

namespace os::detail {

bool WriteStandardOutput(const char* data, std::size_t size, std::string* reason) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = SystemReason(errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool CloseStandardOutputHandle(std::string* reason) {
  // A standard output that was never open (closed by the caller) is no
  // failure when nothing was written to it.
  if (::close(STDOUT_FILENO) == 0 || errno == EBADF) return true;
  *reason = SystemReason(errno);
  return false;
}

}  // namespace os::detail
