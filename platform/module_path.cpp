/*
 * Finds the running executable's path as narrow text, empty when the system cannot say: on Windows
 * from GetModuleFileNameW, elsewhere from the /proc/self/exe link.
 */
#include "platform/module_path.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/codepage.h"
#else
#include <filesystem>
#include <system_error>
#endif

namespace platform {

CString ModuleFileName() {
#ifdef _WIN32
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()),
                                       static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means the path was cut short, so the buffer doubles (260,
    // 520, ...) and the call repeats.
    if (n < path.size()) {
      path.resize(n);
      return NarrowFromWideLossless(path);
    }
    path.resize(path.size() * 2);
  }
#else
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? CString() : exe.string();
#endif
}

}  // namespace platform
