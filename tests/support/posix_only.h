#pragma once
// Tests of what only POSIX systems have (file names that are bytes, a UTF-8
// or C locale as the narrow character set) are skipped on Windows with the
// reason; the Windows behaviour has tests of its own.
#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << "POSIX only: " << why
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#endif
