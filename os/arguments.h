#pragma once
// A program's arguments as the system holds them.
#include <filesystem>
#include <vector>

namespace os {

// The command-line arguments, the program's name first: bytes elsewhere,
// UTF-16 on Windows (so any file name given reaches the program whole).
std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv);

}  // namespace os
