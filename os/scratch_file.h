#pragma once
// A file for a library that writes only to a file it names itself
// (libxlsxwriter): an anonymous file in memory, or on Windows and in the
// browser a temporary file that is deleted again. Its bytes are then read
// back whole.
#include <cstdint>
#include <string>

namespace os {

class ScratchFile {
 public:
  ScratchFile();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Empty when the file is there; else why not.
  const std::string& failure() const { return failure_; }
  // Its name, as the C library's fopen takes it.
  const std::string& name() const { return name_; }
  // Everything written to it; false, with *reason, when it cannot be read.
  bool ReadAll(std::string& bytes, std::string* reason) const;

 private:
  std::intptr_t file_ = -1;
  std::string name_;
  std::string failure_;
};

}  // namespace os
