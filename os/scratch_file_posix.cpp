/*
 * Makes an anonymous file in memory and names it by its descriptor under /proc/self/fd, so a
 * library can open it by path. The destructor closes it.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "os/file_error.h"
#include "os/scratch_file.h"

namespace os {

ScratchFile::ScratchFile() {
  const int fd = ::memfd_create("zembra-scratch", MFD_CLOEXEC);
  if (fd < 0) {
    failure_ = "cannot make a file in memory: " + SystemReason(errno);
    return;
  }
  file_ = fd;
  name_ = "/proc/self/fd/" + std::to_string(fd);
}

ScratchFile::~ScratchFile() {
  if (file_ >= 0) ::close(static_cast<int>(file_));
}

}  // namespace os
