#pragma once
// Tests of what only POSIX systems have (file names that are bytes, a UTF-8
// or C locale as the narrow character set) are skipped on Windows with the
// reason; the Windows behaviour has tests of its own.
#include <gtest/gtest.h>

#include "os/system.h"

#define SKIP_ON_WINDOWS(why) \
  if (os::kWindows) GTEST_SKIP() << "POSIX only: " << why
