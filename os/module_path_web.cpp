#include "os/module_path.h"

namespace os {

// A page has no program file: it lives in a folder of the in-memory file
// system, where its reports go (/zembra-tool/Log) for the page to read.
std::filesystem::path ModuleFileName() { return "/zembra-tool/zembra-tool"; }

}  // namespace os
