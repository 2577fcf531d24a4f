// The report's files on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/file_error.h"
#include "os/report_files.h"

namespace os::report_files {

namespace fs = std::filesystem;

const char* const kReportPlacesForHelp =
    "Log/YYYY-MM-DD.log.html beside the program, or $XDG_STATE_HOME/zembra-tool/Log/ "
    "(~/.local/state/zembra-tool/Log/) for an installed one or when that folder cannot be "
    "written.";

namespace detail {

bool MakeFolder(const fs::path& folder, std::string* why) {
  // EEXIST alone is not success: the stat that follows tells a folder from a file of that name.
  if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    *why = "'" + folder.filename().string() + "' is there but is not a folder";
    return false;
  }
  *why = "cannot make the folder: " + SystemReason(errno);
  return false;
}

bool IsWritableFolder(const fs::path& folder) {
  struct stat st {};
  // Files can be made in a folder only when it can be both written (W_OK) and entered (X_OK).
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool IsSystemProgramFolder(const fs::path& folder) {
  const std::string text = folder.string();
  for (const char* system : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/bin", "/sbin"}) {
    // An exact match, with or without one trailing slash, so /usr/bin/tools is not a system
    // folder.
    if (text == system || text == std::string(system) + "/") return true;
  }
  return false;
}

// $XDG_STATE_HOME, by default ~/.local/state.
fs::path UserStateFolder() {
  // XDG_STATE_HOME counts only when it is an absolute path. Otherwise ~/.local/state under HOME is
  // used, and the result is empty when HOME is unset or empty.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
    return state;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return fs::path(home) / ".local" / "state";
  return {};
}

bool TryLock(const fs::path& lockPath, Handle* lock) {
  *lock = kNone;
  const int fd =
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return true;  // no lock to be had
  // LOCK_NB makes flock fail at once instead of blocking. A signal only restarts the try.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    // Another process holds it; or a file system without locks, where the
    // report is written without one.
    return error != EWOULDBLOCK;
  }
  *lock = fd;
  return true;
}

}  // namespace detail

Handle OpenForAppend(const fs::path& path, std::string* why) {
  constexpr int kFlags =
      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // With O_NOFOLLOW a link makes open fail with ELOOP. With O_NONBLOCK a pipe without a reader
  // fails with ENXIO instead of waiting.
  int fd = ::open(path.c_str(), kFlags, 0666);
  struct stat st {};
  // A link at the path is removed and the open is tried once more, so the report becomes a new
  // regular file instead of being written through the link.
  if (fd < 0 && errno == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ::unlink(path.c_str());
    fd = ::open(path.c_str(), kFlags, 0666);
  }
  if (fd < 0) {
    // ENXIO: a pipe that nobody reads.
    *why = errno == ENXIO ? std::string(" is not a regular file") : ": " + SystemReason(errno);
    return kNone;
  }
  // Anything opened that is not a regular file, such as a device or a pipe with a reader, is
  // closed and refused.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = " is not a regular file";
    return kNone;
  }
  return fd;
}

bool Append(Handle file, std::string_view bytes, std::string* why) {
  while (!bytes.empty()) {
    // write may take only part of the bytes. The loop goes on from where it stopped and retries
    // after a signal.
    const ssize_t n = ::write(static_cast<int>(file), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = ": " + SystemReason(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Close(Handle file, std::string* why) {
  if (::close(static_cast<int>(file)) == 0) return true;
  *why = ": " + SystemReason(errno);
  return false;
}

void Unlock(Handle lock) {
  if (lock != kNone) ::close(static_cast<int>(lock));  // closing releases it
}

void RemoveFileOrLink(const fs::path& path) {
  struct stat st {};
  // lstat examines the link itself, so only a link or regular file is unlinked; a link is removed,
  // never its target.
  if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    ::unlink(path.c_str());
  }
}

}  // namespace os::report_files
