// The report's files on Windows: the "Log" folder beside the program, or
// %LOCALAPPDATA%\zembra-tool\Log\ when that cannot be written (a program
// under Program Files). The report is never written through a reparse point.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "os/file_error.h"
#include "os/report_files.h"

namespace os::report_files {

namespace fs = std::filesystem;

const char* const kReportPlacesForHelp =
    "Log\\YYYY-MM-DD.log.html beside the program, or %LOCALAPPDATA%\\zembra-tool\\Log\\ when "
    "that folder cannot be written (a program under Program Files).";

namespace detail {

bool MakeFolder(const fs::path& folder, std::string* why) {
  // ERROR_ALREADY_EXISTS comes whether a folder or a file is there, so the attributes are checked
  // next.
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *why = "cannot make the folder: " + LastSystemReason();
    return false;
  }
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  *why = "'Log' is there but is not a folder";
  return false;
}

// Whether a file can be made in the folder, tried with one that vanishes
// when closed.
bool IsWritableFolder(const fs::path& folder) {
  // CREATE_ALWAYS replaces any file of that name, and FILE_FLAG_DELETE_ON_CLOSE removes the probe
  // as soon as its handle closes.
  const HANDLE probe =
      CreateFileW((folder / L".zembra-write-test").c_str(), GENERIC_WRITE, 0, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  return true;
}

// Program Files is found out by writing: a user cannot write there.
bool IsSystemProgramFolder(const fs::path&) { return false; }

fs::path UserStateFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  // An unset or empty LOCALAPPDATA gives an empty path, which UserToolFolder and ChooseLogFolder
  // take as no fallback.
  return local != nullptr && *local != L'\0' ? fs::path(local) : fs::path();
}

bool TryLock(const fs::path& lockPath, Handle* lock) {
  *lock = kNone;
  // OPEN_ALWAYS makes the lock file when it is missing. Full sharing lets every process open it;
  // the byte lock below is what keeps them apart.
  const HANDLE file = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;  // no lock to be had
  OVERLAPPED whole{};
  // Locks the single byte at offset 0, exclusively and without waiting. Every process locks the
  // same byte, so that byte stands for the report.
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    *lock = reinterpret_cast<Handle>(file);
    return true;
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  // A lock violation or pending I/O means another process holds it, so false asks Lock to wait and
  // retry. Any other error counts as no lock, and the report goes on without one.
  return error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
}

}  // namespace detail

Handle OpenForAppend(const fs::path& path, std::string* why) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // FILE_APPEND_DATA alone sends every write to the end, and OPEN_ALWAYS makes the report when
    // missing. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so it can be seen rather than
    // followed.
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      *why = ": " + LastSystemReason();
      return kNone;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known =
        GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0;
    // The link is removed only on the first attempt. A link found again on the second is refused
    // below, so the loop ends.
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && attempt == 0) {
      // A link at the report's path is removed and replaced by a file.
      CloseHandle(file);
      RemoveFileOrLink(path);
      continue;
    }
    if (!known ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      CloseHandle(file);
      *why = " is not a regular file";
      return kNone;
    }
    return reinterpret_cast<Handle>(file);
  }
  *why = " is not a regular file";
  return kNone;
}

bool Append(Handle file, std::string_view bytes, std::string* why) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // At most 2^30 bytes go per call so the count fits a DWORD, and a partial write continues from
    // where it stopped.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes.data(), chunk, &written, nullptr)) {
      *why = ": " + LastSystemReason();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool Close(Handle file, std::string* why) {
  if (CloseHandle(reinterpret_cast<HANDLE>(file))) return true;
  *why = ": " + LastSystemReason();
  return false;
}

void Unlock(Handle lock) {
  if (lock == kNone) return;
  OVERLAPPED whole{};
  // Releases the same one byte TryLock locked, then closes the handle.
  UnlockFileEx(reinterpret_cast<HANDLE>(lock), 0, 1, 0, &whole);
  CloseHandle(reinterpret_cast<HANDLE>(lock));
}

void RemoveFileOrLink(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A linked folder is removed with RemoveDirectoryW and a linked file with DeleteFileW, so only
  // the link goes. A plain file is deleted, and a plain folder stays.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
  }
}

}  // namespace os::report_files
