// Files on Windows: opened by their wide name, read at offsets.
#include <windows.h>

#include <algorithm>
#include <string>

#include "os/byte_source.h"

namespace os {
namespace {

// Windows error codes pass through SystemReason like errno values.
[[noreturn]] void ThrowCannotRead(DWORD error) {
  throw FileError("cannot read the file: " + SystemReason(static_cast<int>(error)));
}

}  // namespace

std::shared_ptr<const ByteSource> ByteSource::OpenSystemFile(const std::filesystem::path& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing folder along the path counts as a missing file too.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      throw FileError("there is no file of that name");
    ThrowCannotRead(error);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = GetFileType(file);
  // Anything but a disk file, such as a console or pipe, is refused, as is a handle whose
  // information cannot be read.
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) {
    CloseHandle(file);
    throw FileError("it is not a file (a device, a pipe or a socket)");
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    CloseHandle(file);
    throw FileError("it is a folder, not a file");
  }
  // The two halves are joined; for example, high 1 and low 16 give 4294967312.
  const std::uint64_t size =
      static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  return std::shared_ptr<const ByteSource>(
      new ByteSource(reinterpret_cast<std::intptr_t>(file), size, {}));
}

void ByteSource::CloseFile() { CloseHandle(reinterpret_cast<HANDLE>(file_)); }

std::size_t ByteSource::ReadFileAt(std::uint64_t offset, std::size_t n, void* out) const {
  std::size_t done = 0;
  while (done < n) {
    // The position goes in an OVERLAPPED, so each read starts at its own offset, whatever the
    // handle's file pointer is.
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    // ReadFile takes a DWORD count, so each call asks for at most 2^30 bytes; a 3 GiB read takes
    // three calls.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file_), static_cast<char*>(out) + done, want, &got,
                  &at)) {
      const DWORD error = GetLastError();
      // A read at or past the end reports ERROR_HANDLE_EOF, which is taken as the end, like a read
      // of 0.
      if (error == ERROR_HANDLE_EOF) break;
      ThrowCannotRead(error);
    }
    if (got == 0) break;  // the file shrank while it was read
    done += got;
  }
  return done;
}

}  // namespace os
