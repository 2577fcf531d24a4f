#pragma once
// The system's narrow character set: the locale's on POSIX systems
// (nl_langinfo), the ANSI code page on Windows ("CP1252", or "UTF-8").
#include <string_view>

namespace os {

// Asked for every text converted: no allocation. Valid until the locale or
// the code page changes.
std::string_view SystemCodeset();

}  // namespace os
