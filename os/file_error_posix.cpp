// The system's reasons on POSIX systems.
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "os/file_error.h"

namespace os {

std::string SystemReason(int error) {
  char buffer[256];
  // The GNU strerror_r returns its text; the POSIX one fills the buffer.
  const auto text = [&](auto result) -> const char* {
    if constexpr (std::is_same_v<decltype(result), int>) {
      return result == 0 ? buffer : "unknown error";
    } else {
      return result;
    }
  };
  return text(::strerror_r(error, buffer, sizeof buffer));
}

std::string LastSystemReason() { return SystemReason(errno); }

}  // namespace os
