// The system's reasons on Windows: the text of a Windows error code, without
// its closing period and line break.
#include <windows.h>

#include "os/file_error.h"

namespace os {

std::string SystemReason(int error) {
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string what = text != nullptr ? text : "system error " + std::to_string(error);
  LocalFree(text);
  while (!what.empty() && (what.back() == '\n' || what.back() == '\r' || what.back() == '.'))
    what.pop_back();
  return what;
}

std::string LastSystemReason() { return SystemReason(static_cast<int>(GetLastError())); }

}  // namespace os
