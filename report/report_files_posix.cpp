// The report's files on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/module_path.h"
#include "report/report_files.h"

namespace report_files {
namespace {

namespace fs = std::filesystem;

// A folder counts only when it is a directory the process may both create entries in (W_OK) and
// enter (X_OK); an is_directory error counts as no folder.
bool IsWritableFolder(const CString& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// $XDG_STATE_HOME/zembra-tool/Log/, by default ~/.local/state/zembra-tool/Log/.
CString FallbackLogFolder() {
  fs::path base;
  // XDG_STATE_HOME is used only when it is an absolute path; a relative or empty value falls back
  // to HOME.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = fs::path(home) / ".local" / "state";
  } else {
    // With neither variable usable there is no fallback, and ChooseLogFolder keeps the folder
    // beside the program.
    return {};
  }
  const fs::path folder = base / "zembra-tool" / "Log";
  std::error_code ec;
  // Errors are ignored here because the caller tests the result with IsWritableFolder before using
  // it.
  fs::create_directories(folder, ec);
  return folder.string() + "/";
}

// Folders of installed programs, which are no place for reports even when
// the user (root) could write there.
bool IsSystemProgramFolder(const CString& folder) {
  // The comparison is exact, so a subfolder such as "/usr/bin/x/" is not counted; the directory
  // must end in '/', as ModuleDirectory gives it.
  for (const char* system : {"/usr/bin/", "/usr/sbin/", "/usr/local/bin/", "/bin/", "/sbin/"}) {
    if (folder == system) return true;
  }
  return false;
}

}  // namespace

CString ModuleDirectory() {
  const CString exe = platform::ModuleFileName();
  const std::size_t slash = exe.rfind('/');
  // For example, "/opt/zt/tool" gives "/opt/zt/"; a name without a '/' gives empty.
  return slash != CString::npos ? exe.substr(0, slash + 1) : CString();
}

CString ChooseLogFolder(const CString& moduleDirectory) {
  const CString beside = moduleDirectory + "Log/";
  std::error_code ec;
  // Inside a system folder the folder beside the program is never created.
  if (!IsSystemProgramFolder(moduleDirectory)) {
    if (!fs::exists(beside, ec)) fs::create_directory(beside, ec);
    if (IsWritableFolder(beside)) return beside;
  }
  const CString fallback = FallbackLogFolder();
  // When the fallback fails too, the untested folder beside the program is returned, and opening
  // the report later gives the reason it cannot be written.
  return !fallback.empty() && IsWritableFolder(fallback) ? fallback : beside;
}

CString LockPath(const CString& reportPath) {
  // Without a '/', npos + 1 wraps to 0 and the lock is ".lock" in the current folder;
  // "/x/Log/a.log.html" gives "/x/Log/.lock".
  return reportPath.substr(0, reportPath.rfind('/') + 1) + ".lock";
}

Handle OpenForAppend(const CString& path, std::string* why) {
  // O_NOFOLLOW makes a symlink at the path fail with ELOOP. O_NONBLOCK makes a FIFO with no reader
  // fail with ENXIO instead of blocking.
  constexpr int kFlags =
      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), kFlags, 0666);
  struct stat st {};
  // Only a path that lstat confirms is a link is unlinked, then opened once more; another open
  // failure is reported as it is.
  if (fd < 0 && errno == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ::unlink(path.c_str());
    fd = ::open(path.c_str(), kFlags, 0666);
  }
  if (fd < 0) {
    // ENXIO: a pipe that nobody reads.
    *why = errno == ENXIO ? std::string(" is not a regular file")
                          : ": " + std::string(std::strerror(errno));
    return kNone;
  }
  // This catches what open accepts but is not a file, such as a FIFO that a reader holds open or a
  // device.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = " is not a regular file";
    return kNone;
  }
  return fd;
}

bool Append(Handle file, std::string_view bytes, std::string* why) {
  while (!bytes.empty()) {
    // A short write leaves the rest for the next round, and EINTR retries without losing bytes.
    const ssize_t n = ::write(static_cast<int>(file), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = ": " + std::string(std::strerror(errno));
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Close(Handle file, std::string* why) {
  if (::close(static_cast<int>(file)) == 0) return true;
  *why = ": " + std::string(std::strerror(errno));
  return false;
}

Handle Lock(const CString& lockPath) {
  const int fd =
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd >= 0) {
    // O_NONBLOCK affects only the open; flock with LOCK_EX blocks until another holder releases
    // the lock, and is retried when a signal interrupts it.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  return fd >= 0 ? fd : kNone;
}

void Unlock(Handle lock) { ::close(static_cast<int>(lock)); }  // closing releases it

void RemoveFileOrLink(const CString& path) {
  struct stat st {};
  // lstat examines a link itself, not its target; directories, FIFOs and anything else are left in
  // place.
  if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    ::unlink(path.c_str());
  }
}

}  // namespace report_files
