/*
 * Asks GetModuleFileNameW for the executable's path in a buffer of MAX_PATH characters, doubling
 * the buffer until the path fits.
 */
#include <windows.h>

#include <string>

#include "os/module_path.h"

namespace os {

std::filesystem::path ModuleFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means the path was cut off, so the buffer is doubled and
    // the call is retried.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace os
