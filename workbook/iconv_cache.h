#pragma once
// iconv descriptors opened once per pair of character sets and thread, not
// once per string: an import converts thousands of short texts.
#include <cstddef>
#include <string>

#include "os/iconv.h"

namespace workbook {

// A descriptor from `from` to `to`, its shift state reset; (iconv_t)-1 when
// iconv has no such conversion. Owned by the cache: do not close it.
iconv_t CachedIconv(const char* to, const char* from);

// Converts [in, in + left) through cd, appending to out, up to the end or
// to a sequence cd cannot convert: false there, with in and left on it.
bool IconvAppend(iconv_t cd, char*& in, std::size_t& left, std::string& out);

}  // namespace workbook
