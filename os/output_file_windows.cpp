// Output files on Windows: the bytes go to a new file in the same folder,
// opened so that nobody else may delete it, are flushed (FlushFileBuffers),
// and the open file is renamed over the path (FILE_RENAME_INFO with
// ReplaceIfExists); a link (reparse point) at the path is replaced, never
// written through. A device such as NUL is written directly.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "os/file_error.h"
#include "os/output_file.h"
#include "os/output_file_system.h"

namespace os {
namespace output_detail {
namespace {

namespace fs = std::filesystem;

// Puts what was being done before the system's text for a Win32 error code, as in "cannot create a
// file in its folder: " followed by that text.
std::string Reason(const char* what, DWORD error) {
  return std::string(what) + SystemReason(static_cast<int>(error));
}

// WriteFile may take fewer bytes than asked, so the loop goes on from where it stopped. Each call
// is capped at 2^30 bytes so the count fits a DWORD; 3 GiB goes as three calls. On the first
// failed call it returns false and leaves GetLastError for the caller.
bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// NUL, CON, COM1.txt and \\.\ names are devices, whatever the folder.
bool IsDeviceName(const fs::path& path) {
  const std::wstring& text = path.native();
  if (text.rfind(L"\\\\.\\", 0) == 0) return true;
  // Only the stem is compared, so "nul.txt" and "C:\out\CON" both count. Letters are upper-cased
  // by hand (ASCII only) so case does not matter.
  std::wstring stem = path.stem().native();
  for (wchar_t& c : stem) c = (c >= L'a' && c <= L'z') ? c - 32 : c;
  for (const wchar_t* name : {L"NUL", L"CON", L"PRN", L"AUX", L"CONIN$", L"CONOUT$"}) {
    if (stem == name) return true;
  }
  // COM1 to COM9 and LPT1 to LPT9: four characters, a known prefix and a final digit from 1 to 9,
  // so COM0 and COM10 are not devices here.
  return stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

// Temporary files of writers that died before they renamed theirs. A living
// writer holds its file open without sharing deletion, so only orphans go.
void RemoveOrphans(const fs::path& folder, const std::wstring& prefix) {
  WIN32_FIND_DATAW found{};
  // When no name has the prefix, or the folder cannot be searched, there is nothing to clear.
  // Folders are skipped, and a delete that fails on a file still held open is ignored.
  const HANDLE search = FindFirstFileW((folder / (prefix + L"*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      DeleteFileW((folder / found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Renames the open file over path.
bool RenameOpenFile(HANDLE file, const fs::path& path) {
  const std::wstring& target = path.native();
  // FILE_RENAME_INFO ends in a one-character array, so room is added for the whole name.
  // FileNameLength counts bytes, not characters. The handle needs DELETE access, which Replace
  // asks for.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::wmemcpy(info->FileName, target.c_str(), target.size());
  return SetFileInformationByHandle(file, FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

Target Classify(const fs::path& path) {
  Target t;
  // A device is known by its name alone, before the disk is asked about the path.
  if (IsDeviceName(path)) {
    t.kind = Kind::Device;
    return t;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A missing file, or a missing folder on the way, means the path can be made. Any other error,
    // such as access denied, refuses the path with the system's reason.
    t.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Kind::Missing
                                                                            : Kind::Refused;
    if (t.kind == Kind::Refused) t.refusal = SystemReason(static_cast<int>(error));
  } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    t.kind = Kind::Symlink;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    t.kind = Kind::Refused;
    t.refusal = "it is a folder";
  } else {
    t.kind = Kind::Regular;
  }
  return t;
}

bool HoldsExactly(const fs::path& path, std::string_view bytes) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, and the check below
  // then rejects it.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  // The size must match before anything is read, so a file of any other length is rejected unread.
  // A file of 4 GiB or more fails on nFileSizeHigh.
  bool same =
      GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      info.nFileSizeHigh == 0 && info.nFileSizeLow == bytes.size();
  // One byte more than expected is asked for, so a file that grew after the size check reads back
  // longer and no longer compares equal.
  std::string held(bytes.size() + 1, '\0');
  DWORD got = 0;
  same = same && ReadFile(file, held.data(), static_cast<DWORD>(held.size()), &got, nullptr) &&
         std::string_view(held.data(), got) == bytes;
  CloseHandle(file);
  return same;
}

bool WriteThrough(const fs::path& path, std::string_view bytes, std::string* reason) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = LastSystemReason();
    return false;
  }
  // When the name reached a file on disk rather than a device, it is refused instead of being
  // overwritten in place.
  if (GetFileType(file) == FILE_TYPE_DISK) {
    CloseHandle(file);
    *reason = "it is a file named like a device; rename it";
    return false;
  }
  const bool written = WriteAll(file, bytes);
  // Read right after the writes, before CloseHandle can change it.
  const DWORD failure = GetLastError();
  // A close failure is the reason only when the writes succeeded; otherwise the write error taken
  // above is told.
  if (!CloseHandle(file) && written) {
    *reason = LastSystemReason();
    return false;
  }
  if (!written) *reason = SystemReason(static_cast<int>(failure));
  return written;
}

bool Replace(const fs::path& path, const Target& /*target*/, std::string_view bytes,
             std::string* reason) {
  // A bare file name gets "." as its folder, so the temporary file sits beside the path and the
  // rename stays on one volume.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(L".");
  const std::wstring prefix = fs::path(TempFilePrefix(path.filename().string())).native();
  RemoveOrphans(folder, prefix);
  HANDLE file = INVALID_HANDLE_VALUE;
  // Up to 16 random names are tried. Only a name already taken leads to another try; any other
  // error stops at once. Share mode 0 keeps other writers' RemoveOrphans from deleting the file
  // while it is being written.
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    const fs::path name = folder / (prefix + fs::path(RandomSuffix()).native());
    file = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    const DWORD error = GetLastError();
    if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
        error != ERROR_ALREADY_EXISTS) {
      *reason = Reason("cannot create a file in its folder: ", error);
      return false;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    *reason = "cannot create a file in its folder: every name tried was taken";
    return false;
  }
  // The file was made hidden and temporary. Setting its attributes back to normal before the
  // rename keeps the final file from carrying them.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  // The steps run in order and stop at the first failure, so the path is switched only after every
  // byte is written and flushed.
  const bool placed = WriteAll(file, bytes) && FlushFileBuffers(file) &&
                      SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) &&
                      RenameOpenFile(file, path);
  // Taken before the cleanup calls below can change it.
  const DWORD failure = GetLastError();
  if (!placed) {
    // Deleted when it closes: nothing is left behind.
    FILE_DISPOSITION_INFO dispose{TRUE};
    // This still works after a failed rename, because the handle keeps DELETE access. Closing then
    // removes the file under whichever name it has.
    SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(file);
    *reason = SystemReason(static_cast<int>(failure));
    return false;
  }
  // The file already stands at path here, so false is returned although the new bytes are in
  // place.
  if (!CloseHandle(file)) {
    *reason = Reason("the file was renamed into place, but closing it failed: ", GetLastError());
    return false;
  }
  return true;
}

}  // namespace output_detail

bool IsStandardOutput(const std::filesystem::path& path) {
  // CONOUT$ and the file or pipe standard output was opened on.
  std::wstring stem = path.filename().native();
  // The whole file name, extension included, is upper-cased, so only "conout$" in any case matches
  // here.
  for (wchar_t& c : stem) c = (c >= L'a' && c <= L'z') ? c - 32 : c;
  if (stem == L"CONOUT$") return true;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  // When there is no standard output handle, or it gives no file information, the answer is false.
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(out, &a))
    return false;
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Two handles name one file when the volume serial number and both halves of the file index
  // match. Opening with access 0 and full sharing lets this work on a file that is open elsewhere.
  const bool same = GetFileInformationByHandle(file, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(file);
  return same;
}

}  // namespace os
