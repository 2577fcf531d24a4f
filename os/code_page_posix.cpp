/*
 * Returns the current locale's codeset name, or empty when nl_langinfo gives none.
 */
#include <langinfo.h>

#include "os/code_page.h"

namespace os {

std::string_view SystemCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

}  // namespace os
