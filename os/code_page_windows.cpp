/*
 * Names the ANSI code page, caching the built name per thread.
 */
#include <windows.h>

#include <string>

#include "os/code_page.h"

namespace os {

std::string_view SystemCodeset() {
  const unsigned page = GetACP();
  if (page == CP_UTF8) return "UTF-8";
  thread_local unsigned named = 0;
  thread_local std::string name;
  // The name is rebuilt only when the page changes; for example, 1252 gives CP1252.
  if (named != page) {
    name = "CP" + std::to_string(page);
    named = page;
  }
  return name;
}

}  // namespace os
