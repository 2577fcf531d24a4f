#include <windows.h>

#include "os/code_page.h"

namespace os {

std::string SystemCodeset() {
  const unsigned page = GetACP();
  return page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(page);
}

}  // namespace os
