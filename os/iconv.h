#pragma once
// iconv on every system: the C library's, or on Windows our own over the
// Windows code pages (os/iconv_windows.h).
#ifdef _WIN32
#include "os/iconv_windows.h"
#else
#include <iconv.h>
#endif
