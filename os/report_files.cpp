/*
 * Decides where reports are kept and takes the report lock, leaving each system call to the detail
 * functions. ChooseLogFolder prefers a Log folder beside the program and falls back to one under
 * the per-user state folder. Lock keeps calling detail::TryLock, pausing longer each time, until
 * it gets the lock or the wait runs out.
 */
#include "os/report_files.h"

#include <system_error>
#include <thread>

#include "os/module_path.h"

namespace os::report_files {

namespace fs = std::filesystem;

fs::path ModuleDirectory() { return ModuleFileName().parent_path(); }

fs::path UserToolFolder() {
  const fs::path state = detail::UserStateFolder();
  // An unknown state folder stays empty rather than becoming a relative path.
  return state.empty() ? state : state / "zembra-tool";
}

fs::path ChooseLogFolder(const fs::path& moduleDirectory, std::string* problem) {
  const fs::path beside = moduleDirectory / "Log";
  std::string why;
  if (detail::IsSystemProgramFolder(moduleDirectory)) {
    why = "the program is installed in a system folder";
  } else if (detail::MakeFolder(beside, &why)) {
    if (detail::IsWritableFolder(beside)) return beside;
    why = "the folder cannot be written";
  }
  // The fallback is tried whatever failed beside the program. Errors in making it are ignored,
  // because the writability check decides.
  if (const fs::path tool = UserToolFolder(); !tool.empty()) {
    const fs::path fallback = tool / "Log";
    std::error_code ec;
    fs::create_directories(fallback, ec);
    if (detail::IsWritableFolder(fallback)) return fallback;
  }
  *problem = why;
  return beside;
}

fs::path LockPath(const fs::path& reportPath) { return reportPath.parent_path() / ".lock"; }

Handle Lock(const fs::path& lockPath, std::chrono::milliseconds wait, std::string* why) {
  why->clear();
  const auto end = std::chrono::steady_clock::now() + wait;
  for (auto pause = std::chrono::milliseconds(1);;
       pause = std::min(pause * 2, decltype(pause)(100))) {
    Handle lock = kNone;
    // TryLock also returns true with kNone when no lock file can be had, and the caller then
    // writes without a lock.
    if (detail::TryLock(lockPath, &lock)) return lock;
    // Checked after each try, so a wait of zero still tries once.
    if (std::chrono::steady_clock::now() >= end) {
      *why = "another import still holds the report after " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
             " seconds";
      return kNone;
    }
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace os::report_files
