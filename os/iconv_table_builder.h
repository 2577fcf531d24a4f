#pragma once
// Makes a character set's table (os/iconv_table.h) from this machine's
// iconv: every sequence it decodes to one code point, and the sequence it
// writes for each code point. Used at build time for the browser's tables,
// and by the tests that hold the tables to the C library.
#include <optional>
#include <string>

#include "os/iconv_table.h"

namespace os {

// Nothing when the C library does not know the set.
std::optional<IconvTable> BuildIconvTable(const std::string& charset);

}  // namespace os
