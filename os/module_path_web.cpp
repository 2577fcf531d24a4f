#include "os/module_path.h"

namespace os {

// A page has no program file: reports go to the per-user folder of the
// in-memory file system.
std::filesystem::path ModuleFileName() { return {}; }

}  // namespace os
