#pragma once
// A program's start on either system: its arguments in the narrow form of
// paths, and a console that shows narrow text as it is meant.
#include <string>
#include <vector>

namespace platform {

// The command-line arguments, the program's name first. On Windows they are
// taken as the system holds them (UTF-16) and narrowed losslessly, so any
// file name given reaches the program whole.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// On Windows the console shows the ANSI code page, the narrow set of every
// text the program prints; elsewhere nothing to do.
void UseNarrowConsole();

}  // namespace platform
