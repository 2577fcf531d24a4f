/*
 * Rebuilds the arguments from the process's wide command line, and falls back to argv when that
 * split fails.
 */
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include "os/arguments.h"

namespace os {

std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::filesystem::path> arguments(wide, wide + count);
    // The array from CommandLineToArgvW is freed once the paths are built from it.
    LocalFree(wide);
    return arguments;
  }
  return std::vector<std::filesystem::path>(argv, argv + argc);
}

}  // namespace os
