#pragma once
// What the report needs of the file system, one file per system: where the
// Log folder is, opening today's report for appending (a regular file only,
// never through a link, never waiting on a pipe), the lock two imports take
// turns on, and clearing the report.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/strings.h"

namespace report_files {

// An open file; kNone for none.
using Handle = std::intptr_t;
constexpr Handle kNone = -1;

// The program's folder, ending in the path separator; empty when unknown.
CString ModuleDirectory();
// The Log folder (ending in the separator): beside the program when it can be
// written there and the program is not installed in a system folder, else the
// per-user fallback. Creates it.
CString ChooseLogFolder(const CString& moduleDirectory);
// The lock file of a Log folder's reports.
CString LockPath(const CString& reportPath);

// Opens the report for appending; kNone, with *why (the path is added by the
// caller), when it cannot be written.
Handle OpenForAppend(const CString& path, std::string* why);
bool Append(Handle file, std::string_view bytes, std::string* why);
bool Close(Handle file, std::string* why);

// Takes the lock, waiting for another process that holds it; kNone when the
// lock file cannot be opened (the report is then written without it).
Handle Lock(const CString& lockPath);
void Unlock(Handle lock);

// Removes a file or a link at path; anything else there stays.
void RemoveFileOrLink(const CString& path);

}  // namespace report_files
