#pragma once
// A program's start on either system: its arguments as the system holds
// them, and a console that shows narrow text as it is meant.
#include <filesystem>
#include <vector>

namespace os {

// The command-line arguments, the program's name first: bytes elsewhere,
// UTF-16 on Windows (so any file name given reaches the program whole).
std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv);

// On Windows the console shows the ANSI code page, the narrow set of every
// text the program prints; elsewhere nothing to do.
void UseNarrowConsole();

}  // namespace os
