#pragma once
// Writing an output file (a TP file, an exported workbook) the way a careful
// Unix tool does:
// - a regular file, a new name or a symlink is replaced atomically: the
//   bytes go to a new file in the same folder (an unnamed one where the file
//   system allows, so a crash leaves nothing behind), are flushed, and the
//   new file is renamed over the path. A symlink is replaced, never written
//   through; the old file keeps its bytes on any failure. The new file keeps
//   the old one's permission bits, but no set-user/group-ID bit;
// - a character device or a FIFO (/dev/null, a pipe), or a link to one, is
//   written directly and never replaced; so is a link to the process's own
//   standard output or error (/dev/stdout), as the shell opened it. A FIFO
//   that nobody reads is an error, not a wait;
// - anything else (a folder, a socket, a block device) is refused.
// Failures give the system's reason; the caller names the output.
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

enum class OutputResult {
  Written,
  Unchanged,  // a regular file that held exactly these bytes, left alone
  Failed,
};

// With keepIdentical, a regular file that already holds the bytes is not
// rewritten (its time stamp stays). On Failed, *reason says why.
OutputResult WriteOutputFile(const std::filesystem::path& path, std::string_view bytes,
                             bool keepIdentical, std::string* reason);

// Whether something is at the output path already (a file, a link, a
// device); false for a name that a write would create.
bool OutputExists(const std::filesystem::path& path);

// Whether writing to path writes into this process's standard output (the
// path names it, or the same file, device or pipe): messages must then go
// elsewhere.
bool IsStandardOutput(const std::filesystem::path& path);

// The name pattern of this writer's temporary files for an output named
// base: "." + base + ".zembra-tmp." + a random suffix.
std::string TempFilePrefix(const std::string& base);

}  // namespace os
