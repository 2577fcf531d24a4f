// The report's files on Windows: the "Log" folder beside the program, or
// %LOCALAPPDATA%\zembra-tool\Log\ when that cannot be written (a program
// under Program Files). The report is never written through a reparse point.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "platform/codepage.h"
#include "platform/module_path.h"
#include "platform/windows/system_message.h"
#include "report/report_files.h"

namespace report_files {
namespace {

// Whether a file can be made in the folder, tried with one that vanishes
// when closed.
bool IsWritableFolder(const CString& folder) {
  // The folder is created when missing. Failure is ignored, whether it already exists or may not
  // be made, because the probe decides.
  CreateDirectoryW(platform::WindowsPath(folder).c_str(), nullptr);
  // With no sharing and delete-on-close, CloseHandle removes the probe, so a successful test
  // leaves nothing behind.
  const HANDLE probe = CreateFileW(platform::WindowsPath(folder + ".zembra-write-test").c_str(),
                                   GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  return true;
}

CString FallbackLogFolder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || *local == L'\0') return {};
  // Only the parent folder is made here; the "Log" folder itself is created by the
  // IsWritableFolder call in ChooseLogFolder.
  const CString folder = platform::PathFromWindows(local) + "\\zembra-tool\\";
  CreateDirectoryW(platform::WindowsPath(folder).c_str(), nullptr);
  return folder + "Log\\";
}

}  // namespace

CString ModuleDirectory() {
  const CString exe = platform::ModuleFileName();
  // Both separators are accepted because the module path may use either.
  const std::size_t slash = exe.find_last_of("\\/");
  return slash != CString::npos ? exe.substr(0, slash + 1) : CString();
}

CString ChooseLogFolder(const CString& moduleDirectory) {
  const CString beside = moduleDirectory + "Log\\";
  // There is no system-folder list here: a folder under Program Files is passed over only because
  // the probe cannot write there.
  if (IsWritableFolder(beside)) return beside;
  const CString fallback = FallbackLogFolder();
  // When the fallback fails too, the folder beside the program is returned untested, and the open
  // reports why.
  return !fallback.empty() && IsWritableFolder(fallback) ? fallback : beside;
}

CString LockPath(const CString& reportPath) {
  // As on POSIX, a path without a separator wraps npos + 1 to 0, giving ".lock" alone.
  return reportPath.substr(0, reportPath.find_last_of("\\/") + 1) + ".lock";
}

Handle OpenForAppend(const CString& path, std::string* why) {
  // The first attempt may find a reparse point and remove it. On the second attempt any reparse
  // point found is refused as not a regular file.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, and OPEN_ALWAYS
    // creates the report when it is missing. The sharing flags let other handles read, write or
    // delete it meanwhile.
    const HANDLE file = CreateFileW(platform::WindowsPath(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      *why = ": " + SystemMessage(GetLastError());
      return kNone;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // Only a disk file whose information can be read is known; a pipe, console or character device
    // fails this test and is refused below.
    const bool known =
        GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0;
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && attempt == 0) {
      // A link at the report's path is removed and replaced by a file.
      CloseHandle(file);
      RemoveFileOrLink(path);
      continue;
    }
    // A directory, or a reparse point still there after the removal, ends the same way.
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
    // WriteFile takes a DWORD count, so views over 1 GiB go out in chunks, and a short write
    // continues from the bytes it wrote.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes.data(), chunk, &written, nullptr)) {
      *why = ": " + SystemMessage(GetLastError());
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool Close(Handle file, std::string* why) {
  if (CloseHandle(reinterpret_cast<HANDLE>(file))) return true;
  *why = ": " + SystemMessage(GetLastError());
  return false;
}

Handle Lock(const CString& lockPath) {
  const HANDLE file =
      CreateFileW(platform::WindowsPath(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNone;
  // A zeroed OVERLAPPED sets offset 0, so the lock covers the file's first byte. Without
  // LOCKFILE_FAIL_IMMEDIATELY the call blocks until the holder releases it.
  OVERLAPPED whole{};
  LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole);  // waits for another import
  return reinterpret_cast<Handle>(file);
}

void Unlock(Handle lock) {
  OVERLAPPED whole{};
  // The same single byte at offset 0 is released before the handle closes.
  UnlockFileEx(reinterpret_cast<HANDLE>(lock), 0, 1, 0, &whole);
  CloseHandle(reinterpret_cast<HANDLE>(lock));
}

void RemoveFileOrLink(const CString& path) {
  const std::wstring wide = platform::WindowsPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // When nothing is at the path, or its attributes cannot be read, there is nothing to remove.
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A reparse point is removed itself, with RemoveDirectoryW for a directory link and DeleteFileW
  // otherwise; its target is untouched.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveDirectoryW(wide.c_str());
    } else {
      DeleteFileW(wide.c_str());
    }
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A plain file is deleted; a real directory stays.
    DeleteFileW(wide.c_str());
  }
}

}  // namespace report_files
