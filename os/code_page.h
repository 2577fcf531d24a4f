#pragma once
// The system's narrow character set: the locale's on POSIX systems
// (nl_langinfo), the ANSI code page on Windows ("CP1252", or "UTF-8").
#include <string>

namespace os {

std::string SystemCodeset();

}  // namespace os
