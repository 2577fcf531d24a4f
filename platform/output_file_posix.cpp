#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "platform/codepage.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Failure(const std::string& path, const std::string& what) {
  return "cannot write '" + Printable(path) + "': " + what;
}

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

// True when the regular file at path holds exactly bytes. Opened without
// following a link or blocking; one byte more than expected is asked for,
// so a file that grew since its size was read does not pass.
bool HoldsExactly(const std::string& path, std::string_view bytes) {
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

// What is at the output path, and so how it is written.
enum class Kind { Missing, Regular, Symlink, Device, Refused };
struct Target {
  Kind kind = Kind::Missing;
  struct stat st {};
  std::string refusal;
};

bool IsUnder(const std::string& path, const char* folder) { return path.rfind(folder, 0) == 0; }

Target Classify(const std::string& path) {
  Target t;
  if (::lstat(path.c_str(), &t.st) != 0) {
    t.kind = errno == ENOENT ? Kind::Missing : Kind::Refused;
    if (t.kind == Kind::Refused) t.refusal = std::strerror(errno);
    return t;
  }
  const mode_t mode = t.st.st_mode;
  if (S_ISREG(mode)) {
    t.kind = Kind::Regular;
  } else if (S_ISCHR(mode) || S_ISFIFO(mode)) {
    t.kind = Kind::Device;
  } else if (S_ISLNK(mode)) {
    // A link to a device or a pipe, or one of the process's own streams
    // (/dev/stdout, /proc/self/fd/1), is written through; any other link is
    // replaced, never followed into a file somewhere else.
    struct stat to {};
    const bool toDevice =
        ::stat(path.c_str(), &to) == 0 && (S_ISCHR(to.st_mode) || S_ISFIFO(to.st_mode));
    t.kind = toDevice || IsUnder(path, "/dev/") || IsUnder(path, "/proc/") ? Kind::Device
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

// Writes straight into a character device or a pipe (or, through one of
// the process's own streams, a file it was redirected to).
bool WriteThrough(const std::string& path, std::string_view bytes, std::string* error) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    *error =
        Failure(path, errno == ENXIO ? "no process reads from the pipe" : std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *error = Failure(path, std::strerror(errno));
    return false;
  }
  const bool regular = S_ISREG(st.st_mode);
  if (!regular && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    *error = Failure(path, "it is neither a file, a character device nor a pipe");
    return false;
  }
  // Writes may wait for a reader from now on; a redirected file is appended
  // to, as the shell opened it.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  ::fcntl(fd.get(), F_SETFL, (flags & ~O_NONBLOCK) | (regular ? O_APPEND : 0));
  if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || (regular && ::fsync(fd.get()) != 0) ||
      !fd.Close()) {
    *error = Failure(path, std::strerror(errno));
    return false;
  }
  return true;
}

std::string RandomSuffix() {
  static std::random_device random;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
  return suffix;
}

// Temporary files of writers that died before they renamed theirs. A living
// writer holds a lock on its file, so only orphans can be locked here.
void RemoveOrphans(const fs::path& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const Descriptor fd(
        ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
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
      : folder_(std::move(folder)), prefix_(std::move(prefix)) {
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      for (int attempt = 0; attempt < 16; ++attempt) {
        name_ = (folder_ / (prefix_ + RandomSuffix())).string();
        fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
      }
      if (fd_ < 0) name_.clear();
    }
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~TempFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
    if (fd_ >= 0) ::close(fd_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }

  // Gives the file its place: a name in the folder, then the output's.
  // False with errno set.
  bool RenameOver(const std::string& path) {
    if (name_.empty() && !Link()) return false;
    if (::rename(name_.c_str(), path.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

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
    return false;
  }

  fs::path folder_;
  std::string prefix_;
  std::string name_;  // the file's name while it has one of its own
  int fd_ = -1;
};

bool Replace(const std::string& path, const Target& target, std::string_view bytes,
             std::string* error) {
  const fs::path output(path);
  const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  const std::string prefix = TempFilePrefix(output.filename().string());
  RemoveOrphans(folder, prefix);
  TempFile temp(folder, prefix);
  if (temp.fd() < 0) {
    *error =
        Failure(path, std::string("cannot create a file in its folder: ") + std::strerror(errno));
    return false;
  }
  if (target.kind == Kind::Regular) {
    // The old file's owner (when root may give it) and permission bits, but
    // never its set-user/group-ID bits.
    if (::geteuid() == 0) (void)::fchown(temp.fd(), target.st.st_uid, target.st.st_gid);
    ::fchmod(temp.fd(), target.st.st_mode & 0777);
  }
  if (!WriteAll(temp.fd(), bytes.data(), bytes.size()) || ::fsync(temp.fd()) != 0 ||
      !temp.RenameOver(path)) {
    *error = Failure(path, std::strerror(errno));
    return false;
  }
  // Make the rename itself durable.
  const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

}  // namespace

std::string TempFilePrefix(const std::string& base) { return "." + base + ".zembra-tmp."; }

OutputResult WriteOutputFile(const std::string& path, std::string_view bytes, bool keepIdentical,
                             std::string* error) {
  const Target target = Classify(path);
  switch (target.kind) {
    case Kind::Refused:
      *error = Failure(path, target.refusal);
      return OutputResult::Failed;
    case Kind::Device:
      return WriteThrough(path, bytes, error) ? OutputResult::Written : OutputResult::Failed;
    case Kind::Regular:
      if (keepIdentical && HoldsExactly(path, bytes)) return OutputResult::Unchanged;
      break;
    case Kind::Missing:
    case Kind::Symlink:
      break;
  }
  return Replace(path, target, bytes, error) ? OutputResult::Written : OutputResult::Failed;
}

}  // namespace platform
