/*
 * Supplies the command-line arguments and the console code page, using the wide command line when
 * built for Windows and argv elsewhere.
 */
#include "platform/arguments.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include "platform/codepage.h"
#endif

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  // If CommandLineToArgvW fails, the narrow argv is used instead.
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(PathFromWindows(wide[i]));
    LocalFree(wide);
    return arguments;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

void UseNarrowConsole() {
#ifdef _WIN32
  SetConsoleOutputCP(GetACP());
#endif
}

}  // namespace platform
