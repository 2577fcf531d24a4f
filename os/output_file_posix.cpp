// Output files on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "os/file_error.h"
#include "os/output_file.h"
#include "os/output_file_system.h"
#include "os/standard_output.h"

namespace os {
namespace output_detail {
namespace {

namespace fs = std::filesystem;

std::string Reason(const char* what, int error) { return std::string(what) + SystemReason(error); }

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// An open descriptor, closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false (errno set) when the close reports an error.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether st is the file, device or pipe behind standard output or error,
// as the program was given them.
bool IsOwnStream(const struct stat& st) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (!WasClosedAtStart(fd) && ::fstat(fd, &stream) == 0 && SameFile(st, stream)) return true;
  }
  return false;
}

// Where a path leads through its links: whether a step of the way lies in
// /dev or /proc (a device folder, a process's descriptors), and which of
// this process's descriptors it names there (/dev/stdout, /proc/self/fd/1,
// /dev/fd/2), or -1.
struct Way {
  bool special = false;
  int descriptor = -1;
};

Way WayOf(fs::path path) {
  Way way;
  // This process's descriptors as the system names them (/proc/self/fd
  // resolved; /proc/thread-self/fd resolves beneath the same /proc/PID).
  char ownFds[PATH_MAX];
  const bool haveOwn = ::realpath("/proc/self/fd", ownFds) != nullptr;
  const std::string own = haveOwn ? fs::path(ownFds).parent_path().string() + "/" : std::string();
  const auto isOwnFds = [&own, haveOwn](std::string_view real) {
    return haveOwn && real.substr(0, own.size()) == own && real.size() >= 3 &&
           real.substr(real.size() - 3) == "/fd";
  };
  for (int hop = 0; hop < 40; ++hop) {  // as many links as the system follows
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // In /dev itself (not a folder beneath it, as /dev/shm), or among a
    // process's descriptors.
    char real[PATH_MAX];
    const bool resolved = ::realpath(folder.c_str(), real) != nullptr;
    const std::string_view at = resolved ? real : "";
    if (at == "/dev" || at.starts_with("/proc/")) way.special = true;
    if (resolved && isOwnFds(real)) {
      const std::string name = path.filename().string();
      if (!name.empty() && name.size() < 9 &&
          name.find_first_not_of("0123456789") == std::string::npos)
        way.descriptor = std::stoi(name);
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const fs::path next(std::string(target, static_cast<std::size_t>(n)));
    path = next.is_absolute() ? next : folder / next;
  }
  return way;
}

// A lock that another writer's sweep cannot take; false when the file system
// has no such locks (then no sweep can take one either).
bool LockForLife(int fd, std::string* reason) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
    *reason = Reason("cannot lock a new file in its folder: ", errno);
    return false;
  }
  return true;
}

// Temporary files of writers that died before they renamed theirs. A living
// writer holds a lock on its file, so only orphans can be locked here; the
// name is unlinked only while it still names the file that was locked.
void RemoveOrphans(const fs::path& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const Descriptor fd(
        ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st {
    }, now{};
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, now)) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// The new file, in the output's folder: unnamed (O_TMPFILE) until it is
// complete where the file system allows, else named with the prefix. It is
// locked while it lives, and removed unless it was renamed over the output.
class TempFile {
 public:
  TempFile(fs::path folder, std::string prefix)
      : folder_(std::move(folder)), prefix_(std::move(prefix)) {}
  ~TempFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
    if (fd_ >= 0) ::close(fd_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Create(mode_t mode, std::string* reason) {
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) return LockForLife(fd_, reason);
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      *reason = Reason("cannot create a file in its folder: ", errno);
      return false;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
      name_ = (folder_ / (prefix_ + RandomSuffix())).string();
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd_ < 0) {
        const int error = errno;
        name_.clear();
        if (error == EEXIST) continue;
        *reason = Reason("cannot create a file in its folder: ", error);
        return false;
      }
      if (!LockForLife(fd_, reason)) return false;
      // Another writer's sweep may have taken the file between its open and
      // the lock: the name must still be this file's.
      struct stat mine {
      }, named{};
      if (::fstat(fd_, &mine) == 0 && ::lstat(name_.c_str(), &named) == 0 && SameFile(mine, named))
        return true;
      ::close(std::exchange(fd_, -1));
      name_.clear();
    }
    *reason = "cannot create a file in its folder: every name tried was taken";
    return false;
  }

  int fd() const { return fd_; }

  // Gives the file its place: a name in the folder, then the output's.
  // False with errno set.
  bool RenameOver(const fs::path& path) {
    if (name_.empty() && !Link()) return false;
    if (::rename(name_.c_str(), path.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

  // Closes the file; false with errno set.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  bool Link() {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string name = (folder_ / (prefix_ + RandomSuffix())).string();
      int linked = ::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno == ENOENT) {  // no /proc: root may link the descriptor itself
        linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
      }
      if (linked == 0) {
        name_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
  }

  fs::path folder_;
  std::string prefix_;
  std::string name_;  // the file's name while it has one of its own
  int fd_ = -1;
};

}  // namespace

// A path in /dev, or a link into a process's descriptors, is never
// renamed over or made: only a device, a pipe, or a stream the program was
// given is written, through it.
Target ClassifySpecial(const fs::path& path, const Way& way) {
  Target t;
  t.kind = Kind::Refused;
  if (way.descriptor >= 0 && way.descriptor <= 2 && WasClosedAtStart(way.descriptor)) {
    t.refusal = std::string(StandardStreamName(way.descriptor)) + " is closed";
    return t;
  }
  struct stat to {};
  if (::stat(path.c_str(), &to) != 0) {
    t.refusal = way.descriptor >= 0 ? "it names descriptor " + std::to_string(way.descriptor) +
                                          ", which is not open"
                : errno == ENOENT ? "no file is made in /dev or among a process's descriptors"
                                  : SystemReason(errno);
    return t;
  }
  if (S_ISCHR(to.st_mode) || S_ISFIFO(to.st_mode) || IsOwnStream(to)) {
    t.kind = Kind::Device;
  } else {
    t.refusal =
        "it lies in /dev or among a process's descriptors, and is no device, pipe or "
        "stream of this program";
  }
  return t;
}

Target Classify(const fs::path& path) {
  if (const Way way = WayOf(path); way.special) return ClassifySpecial(path, way);
  Target t;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    t.kind = errno == ENOENT ? Kind::Missing : Kind::Refused;
    if (t.kind == Kind::Refused) t.refusal = SystemReason(errno);
    return t;
  }
  const mode_t mode = st.st_mode;
  if (S_ISREG(mode)) {
    t.kind = Kind::Regular;
    t.mode = mode & 0777;
    t.owner = st.st_uid;
    t.group = st.st_gid;
  } else if (S_ISCHR(mode) || S_ISFIFO(mode)) {
    t.kind = Kind::Device;
  } else if (S_ISLNK(mode)) {
    // A link to a device or a pipe, or to the process's own standard output
    // (/dev/stdout, /proc/self/fd/1), is written through; any other link is
    // replaced, never followed into a file somewhere else.
    struct stat to {};
    const bool resolves = ::stat(path.c_str(), &to) == 0;
    t.kind = resolves && (S_ISCHR(to.st_mode) || S_ISFIFO(to.st_mode) || IsOwnStream(to))
                 ? Kind::Device
                 : Kind::Symlink;
  } else {
    t.kind = Kind::Refused;
    t.refusal = S_ISDIR(mode)    ? "it is a folder"
                : S_ISSOCK(mode) ? "it is a socket, not a file"
                                 : "it is a block device; only files, character devices and "
                                   "pipes are written";
  }
  return t;
}

bool HoldsExactly(const fs::path& path, std::string_view bytes) {
  // Opened without following a link or blocking; one byte more than
  // expected is asked for, so a file that grew since its size was read does
  // not pass.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != bytes.size()) {
    return false;
  }
  std::vector<char> held(bytes.size() + 1);
  std::size_t got = 0;
  while (got < held.size()) {
    const ssize_t n = ::read(fd.get(), held.data() + got, held.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == bytes.size() && std::memcmp(held.data(), bytes.data(), bytes.size()) == 0;
}

bool WriteThrough(const fs::path& path, std::string_view bytes, std::string* reason) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    *reason = errno == ENXIO ? "no process reads from the pipe" : SystemReason(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *reason = SystemReason(errno);
    return false;
  }
  const bool regular = S_ISREG(st.st_mode);
  if (regular && !IsOwnStream(st)) {  // the link was changed since it was looked at
    *reason = "the path changed while it was written; nothing was written";
    return false;
  }
  if (!regular && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    *reason = "it is neither a file, a character device nor a pipe";
    return false;
  }
  // Writes may wait for a reader from now on; the file behind a standard
  // stream is appended to, as the shell opened it.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 ||
      ::fcntl(fd.get(), F_SETFL, (flags & ~O_NONBLOCK) | (regular ? O_APPEND : 0)) != 0 ||
      !WriteAll(fd.get(), bytes.data(), bytes.size()) || (regular && ::fsync(fd.get()) != 0) ||
      !fd.Close()) {
    *reason = SystemReason(errno);
    return false;
  }
  return true;
}

bool Replace(const fs::path& path, const Target& target, std::string_view bytes,
             std::string* reason) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string prefix = TempFilePrefix(path.filename().string());
  RemoveOrphans(folder, prefix);
  // A new output gets what the umask leaves of 0666. A file that replaces
  // another starts readable by its owner alone and then takes the old one's
  // owner (when root may give it) and permission bits, never its
  // set-user/group-ID bits: a step that fails never leaves it wider.
  const bool replacesFile = target.kind == Kind::Regular;
  TempFile temp(folder, prefix);
  if (!temp.Create(replacesFile ? 0600 : 0666, reason)) return false;
  if (replacesFile && ::geteuid() == 0 &&
      ::fchown(temp.fd(), static_cast<uid_t>(target.owner), static_cast<gid_t>(target.group)) !=
          0) {
    *reason = Reason("cannot give the new file the old one's owner: ", errno);
    return false;
  }
  if (replacesFile && ::fchmod(temp.fd(), static_cast<mode_t>(target.mode)) != 0) {
    *reason = Reason("cannot give the new file the old one's permissions: ", errno);
    return false;
  }
  if (!WriteAll(temp.fd(), bytes.data(), bytes.size()) || ::fsync(temp.fd()) != 0 ||
      !temp.RenameOver(path)) {
    *reason = SystemReason(errno);
    return false;
  }
  if (!temp.Close()) {
    *reason = Reason("the file was renamed into place, but closing it failed: ", errno);
    return false;
  }
  // Make the rename itself durable; a file system that cannot flush a
  // folder says so with EINVAL.
  const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS)) {
    *reason = Reason("the file is in place, but its folder could not be flushed: ", errno);
    return false;
  }
  return true;
}

}  // namespace output_detail

bool IsStandardOutput(const std::filesystem::path& path) {
  struct stat target {
  }, stream{};
  return !WasClosedAtStart(STDOUT_FILENO) && ::stat(path.c_str(), &target) == 0 &&
         ::fstat(STDOUT_FILENO, &stream) == 0 && output_detail::SameFile(target, stream);
}

}  // namespace os
