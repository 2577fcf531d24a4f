#include <langinfo.h>

#include "os/code_page.h"

namespace os {

std::string SystemCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

}  // namespace os
