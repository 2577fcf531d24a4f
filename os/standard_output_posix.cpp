#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/file_error.h"
#include "os/standard_output.h"

namespace os {
namespace {
bool closedAtStart[3] = {};
}  // namespace

void GuardStandardStreams() {
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    // The lowest free number: fd itself, the lower ones being open by now.
    const int opened = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool WasClosedAtStart(int fd) { return fd >= 0 && fd < 3 && closedAtStart[fd]; }

const char* const kClosedPipeForHelp =
    "A closed pipe on standard output ends the program as it ends other shell tools, by the "
    "signal SIGPIPE (status 141 in the shell); where SIGPIPE is ignored, it is status 3 with "
    "the reason.";

}  // namespace os

namespace os::detail {

// A terminal takes the bytes as they are, in the locale's character set.
bool WriteStandardStream(StandardStream stream, std::string_view text, const TextForms&,
                         std::string* reason) {
  const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  if (WasClosedAtStart(fd)) {
    *reason = std::string(StandardStreamName(fd)) + " is closed";
    return false;
  }
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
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
  if (WasClosedAtStart(STDOUT_FILENO) || ::close(STDOUT_FILENO) == 0 || errno == EBADF) return true;
  *reason = SystemReason(errno);
  return false;
}

}  // namespace os::detail
