#include <errno.h>
#include <io.h>

#include <cstring>

#include "os/standard_output.h"

namespace os::detail {

// Through the C runtime's descriptor 1, whose text mode ends lines with CR LF
// as a Windows console program does.
bool WriteStandardOutput(const char* data, std::size_t size, std::string* reason) {
  while (size > 0) {
    const unsigned chunk = static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size);
    const int n = _write(1, data, chunk);
    if (n < 0) {
      *reason = std::strerror(errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool CloseStandardOutputHandle(std::string* reason) {
  if (_close(1) == 0 || errno == EBADF) return true;
  *reason = std::strerror(errno);
  return false;
}

}  // namespace os::detail
