#pragma once
// The system's text of a Windows error code, without its closing period and
// line break, for messages that name the file and the reason.
#include <windows.h>

#include <string>

inline std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string what = text != nullptr ? text : "system error " + std::to_string(error);
  LocalFree(text);
  while (!what.empty() && (what.back() == '\n' || what.back() == '\r' || what.back() == '.'))
    what.pop_back();
  return what;
}
