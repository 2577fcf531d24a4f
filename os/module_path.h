#pragma once
// Where the running program lives (GetModuleFileName, /proc/self/exe).
#include <filesystem>

namespace os {

// Full path of the running executable; empty when it cannot be read.
std::filesystem::path ModuleFileName();

}  // namespace os
