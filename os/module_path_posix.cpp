/*
 * Reads the executable's path from the /proc/self/exe link; any error gives an empty path.
 */
#include <system_error>

#include "os/module_path.h"

namespace os {

std::filesystem::path ModuleFileName() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

}  // namespace os
