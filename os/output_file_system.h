#pragma once
// The system's part of the output writer, one file per system; the order of
// the steps (os/output_file.cpp) is written once.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace os::output_detail {

// What is at the output path, and so how it is written.
enum class Kind { Missing, Regular, Symlink, Device, Refused };
struct Target {
  Kind kind = Kind::Missing;
  std::string refusal;     // why, for Refused
  std::uint32_t mode = 0;  // a regular file's permission bits, owner and group
  std::int64_t owner = -1, group = -1;
};

Target Classify(const std::filesystem::path& path);
// True when the regular file at path holds exactly bytes.
bool HoldsExactly(const std::filesystem::path& path, std::string_view bytes);
// Writes straight into a device or pipe (or, through a link to the process's
// own stream, the file the shell opened for it).
bool WriteThrough(const std::filesystem::path& path, std::string_view bytes, std::string* reason);
// A new file in the folder, renamed over the path.
bool Replace(const std::filesystem::path& path, const Target& target, std::string_view bytes,
             std::string* reason);

// A random suffix for temporary names.
std::string RandomSuffix();

}  // namespace os::output_detail
