#pragma once
// A file the system would not open, read or write, with the system's reason
// ("Permission denied"), written for an operator. The caller names the file.
#include <stdexcept>
#include <string>

namespace os {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system's text of an error number (errno, or GetLastError on Windows).
std::string SystemReason(int error);
// The reason of the call that failed last on this thread.
std::string LastSystemReason();

}  // namespace os
