// In the browser every file is in memory already, and there is no
// memfd_create: a named temporary file, removed again.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/file_error.h"
#include "os/scratch_file.h"

namespace os {

ScratchFile::ScratchFile() {
  char name[] = "/tmp/zembra-scratch-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) {
    failure_ = "cannot make a temporary file: " + SystemReason(errno);
    return;
  }
  file_ = fd;
  name_ = name;
}

ScratchFile::~ScratchFile() {
  if (file_ < 0) return;
  ::close(static_cast<int>(file_));
  ::unlink(name_.c_str());
}

}  // namespace os
