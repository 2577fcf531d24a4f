/*
 * Makes a scratch file on Windows by choosing a random name in the temporary folder, creating it
 * exclusively and closing it at once, so only its path in name_ is kept. A failed construction
 * leaves name_ empty with the reason in failure_, and the destructor then deletes nothing. ReadAll
 * reopens the file by that path each time and reads it to its end.
 */
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "os/file_error.h"
#include "os/scratch_file.h"

namespace os {

ScratchFile::ScratchFile() {
  // The temporary folder's short, narrow name: the C library opens it.
  char folder[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof folder, folder);
  // A result above MAX_PATH is the size the path would need, so it did not fit.
  if (n == 0 || n > MAX_PATH) {
    failure_ = "no temporary folder: " + LastSystemReason();
    return;
  }
  std::random_device random;
  // Each try draws two random 32-bit values. A name that already exists is tried again, at most 16
  // times.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "zembra-scratch-%08x%08x.xlsx",
                  static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    const std::string path = std::string(folder) + name;
    // Made here, so that no one else has the name; the library opens it again.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken. Any other error ends
      // construction.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      failure_ = "cannot make a temporary file: " + LastSystemReason();
      return;
    }
    CloseHandle(file);
    name_ = path;
    return;
  }
  failure_ = "cannot make a temporary file: every name tried was taken";
}

ScratchFile::~ScratchFile() {
  if (!name_.empty()) DeleteFileA(name_.c_str());
}

bool ScratchFile::ReadAll(std::string& bytes, std::string* reason) const {
  const HANDLE file =
      CreateFileA(name_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = LastSystemReason();
    return false;
  }
  char buffer[1 << 16];
  DWORD got = 0;
  bool ok = true;
  // A successful read of zero bytes is the end of the file, so the loop stops at the end or at the
  // first failed read.
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0)
    bytes.append(buffer, got);
  if (!ok) *reason = LastSystemReason();
  CloseHandle(file);
  return ok;
}

}  // namespace os
