/*
 * Chooses how an output is written from output_detail::Classify. A refused path fails with the
 * classifier's reason, and devices and pipes are written through. Regular files, new names and
 * symlinks are replaced through Replace.
 */
#include "os/output_file.h"

#include <cstdio>
#include <random>

#include "os/output_file_system.h"

namespace os {

namespace output_detail {
// Two 32-bit values from the random device, as 16 hex digits, make a temporary file's name unique.
std::string RandomSuffix() {
  static std::random_device random;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return suffix;
}
}  // namespace output_detail

// For "out.tp" this gives ".out.tp.zembra-tmp.", to which RandomSuffix is added.
std::string TempFilePrefix(const std::string& base) { return "." + base + ".zembra-tmp."; }

bool OutputExists(const std::filesystem::path& path) {
  return output_detail::Classify(path).kind != output_detail::Kind::Missing;
}

OutputResult WriteOutputFile(const std::filesystem::path& path, std::string_view bytes,
                             bool keepIdentical, std::string* reason) {
  using namespace output_detail;
  const Target target = Classify(path);
  switch (target.kind) {
    case Kind::Refused:
      *reason = target.refusal;
      return OutputResult::Failed;
    case Kind::Device:
      return WriteThrough(path, bytes, reason) ? OutputResult::Written : OutputResult::Failed;
    case Kind::Regular:
      // Only a regular file is compared, which means reading it in full whenever its size matches.
      if (keepIdentical && HoldsExactly(path, bytes)) return OutputResult::Unchanged;
      break;
    case Kind::Missing:
    case Kind::Symlink:
      break;
  }
  return Replace(path, target, bytes, reason) ? OutputResult::Written : OutputResult::Failed;
}

}  // namespace os
