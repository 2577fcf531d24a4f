// Output files on Windows: the bytes go to a new file in the same folder,
// are flushed (FlushFileBuffers), and the new file is moved over the path
// (MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); a
// link at the path is replaced, never written through. A device such as NUL
// is written directly. The old file keeps its bytes on any failure.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/codepage.h"
#include "platform/output_file.h"
#include "platform/windows/system_message.h"

namespace platform {
namespace {

// Builds the message naming the path and the reason, and returns Failed so that a caller can
// return its result directly.
OutputResult Fail(const std::string& path, const std::string& what, std::string* error) {
  *error = "cannot write '" + Printable(path) + "': " + what;
  return OutputResult::Failed;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so at most 1 GiB goes per call; a partial write leaves the
    // rest in bytes for the next turn.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// True only for a plain disk file (no folder, no reparse point, under 4 GiB) whose size equals
// bytes.size() and whose single read returns exactly those bytes; one byte more is asked for, so a
// file that grew does not pass.
bool HoldsExactly(const std::wstring& path, std::string_view bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool same =
      GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      info.nFileSizeHigh == 0 && info.nFileSizeLow == bytes.size();
  std::string held(bytes.size() + 1, '\0');
  DWORD got = 0;
  same = same && ReadFile(file, held.data(), static_cast<DWORD>(held.size()), &got, nullptr) &&
         std::string_view(held.data(), got) == bytes;
  CloseHandle(file);
  return same;
}

}  // namespace

std::string TempFilePrefix(const std::string& base) { return "." + base + ".zembra-tmp."; }

OutputResult WriteOutputFile(const std::string& path, std::string_view bytes, bool keepIdentical,
                             std::string* error) {
  const std::wstring wide = WindowsPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // Only a folder that is not a reparse point is refused here; a missing path gives
  // INVALID_FILE_ATTRIBUTES and goes on to be created.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return Fail(path, "it is a folder", error);
  if (keepIdentical && HoldsExactly(wide, bytes)) return OutputResult::Unchanged;

  // A device (NUL, CON, a pipe) is written as it is.
  const HANDLE existing =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    const bool device = GetFileType(existing) != FILE_TYPE_DISK;
    if (device) {
      const bool written = WriteAll(existing, bytes);
      // The error code is taken before CloseHandle, which may change it.
      const DWORD failure = GetLastError();
      CloseHandle(existing);
      return written ? OutputResult::Written : Fail(path, SystemMessage(failure), error);
    }
    CloseHandle(existing);
  }

  const std::size_t slash = path.find_last_of("\\/");
  // The folder keeps its trailing separator, so folder + prefix needs no other; with no separator
  // the temporary file goes in the current folder.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Process id and a counter shared by all threads keep temporary names apart across processes and
  // calls: out.txt in process 1234, first call, gives .out.txt.zembra-tmp.1234.0.
  static std::atomic<unsigned> counter{0};
  const std::string temp = folder + TempFilePrefix(base) + std::to_string(GetCurrentProcessId()) +
                           "." + std::to_string(counter++);
  const std::wstring wideTemp = WindowsPath(temp);
  // CREATE_NEW fails rather than reuse an existing name, and share mode 0 keeps other openers out
  // while it is written.
  const HANDLE file = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(path, SystemMessage(GetLastError()), error);
  const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
  DWORD failure = GetLastError();
  CloseHandle(file);
  if (written) {
    // The hidden and temporary marks are cleared before the move, so the output ends up a normal
    // file.
    SetFileAttributesW(wideTemp.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (MoveFileExW(wideTemp.c_str(), wide.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return OutputResult::Written;
    failure = GetLastError();
  }
  // Reached when the write, the flush or the move fails: the temporary file is removed and failure
  // holds the first error.
  DeleteFileW(wideTemp.c_str());
  return Fail(path, SystemMessage(failure), error);
}

}  // namespace platform
