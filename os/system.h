#pragma once
// Which system this build runs on, for the few rules outside this folder
// that differ (how a path is held). Everything that calls the system itself
// lives in this folder, one file per system.
namespace os {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Paths are held as the system takes them: wide (UTF-16) on Windows, bytes
// elsewhere. std::filesystem::path is that type on each.
inline constexpr bool kWidePaths = kWindows;

}  // namespace os
