#pragma once
// What the report needs of the file system: where the Log folder is, opening
// today's report for appending (a regular file only, never through a link,
// never waiting on a pipe), the lock two imports take turns on, and clearing
// the report. The order of the choices is written once (report_files.cpp);
// the calls into the system are in one file per system.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace os::report_files {

// An open file; kNone for none.
using Handle = std::intptr_t;
constexpr Handle kNone = -1;

// Where the reports go, for the program's help.
extern const char* const kReportPlacesForHelp;

// The program's folder; empty when unknown.
std::filesystem::path ModuleDirectory();
// The tool's per-user folder (~/.local/state/zembra-tool,
// %LOCALAPPDATA%\zembra-tool), where reports go when the program's folder
// cannot take them and where the operator may keep lists; empty when unknown.
std::filesystem::path UserToolFolder();

// The Log folder: beside the program when it can be made and written there
// and the program is not installed in a system folder, else the per-user
// fallback (made when missing). When neither can be used, the folder beside
// the program, with *problem saying why it could not be made or written.
std::filesystem::path ChooseLogFolder(const std::filesystem::path& moduleDirectory,
                                      std::string* problem);
// The lock file of a Log folder's reports.
std::filesystem::path LockPath(const std::filesystem::path& reportPath);

// Opens the report for appending; kNone, with *why (": reason", or " is not
// a regular file"; the caller puts the path before it), when it cannot be
// written.
Handle OpenForAppend(const std::filesystem::path& path, std::string* why);
bool Append(Handle file, std::string_view bytes, std::string* why);
bool Close(Handle file, std::string* why);

// Takes the lock, waiting at most `wait` for another process that holds it.
// kNone, with *why, when the wait ran out; kNone alone when the lock file
// cannot be had (the report is then written without it, and its own
// failures are told).
Handle Lock(const std::filesystem::path& lockPath, std::chrono::milliseconds wait,
            std::string* why);
void Unlock(Handle lock);

// Removes a file or a link at path; anything else there stays.
void RemoveFileOrLink(const std::filesystem::path& path);

// The system's part of ChooseLogFolder.
namespace detail {
// Makes the folder (its parent must exist); false, with *why, when it is
// not there afterwards.
bool MakeFolder(const std::filesystem::path& folder, std::string* why);
bool IsWritableFolder(const std::filesystem::path& folder);
// Folders of installed programs, no place for reports even when the user
// (root) could write there.
bool IsSystemProgramFolder(const std::filesystem::path& folder);
// Where per-user state lives ($XDG_STATE_HOME, %LOCALAPPDATA%); empty when
// unknown.
std::filesystem::path UserStateFolder();
// One try of the lock: true when taken or when there is none to take (kNone
// in *lock), false when another process holds it.
bool TryLock(const std::filesystem::path& lockPath, Handle* lock);
}  // namespace detail

}  // namespace os::report_files
