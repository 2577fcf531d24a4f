# Cross-building the Windows programs with Debian's mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEMBRA_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEMBRA_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMBRA_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMBRA_MINGW_HOST}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZEMBRA_MINGW_HOST})
if(DEFINED ENV{ZEMBRA_WINDOWS_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{ZEMBRA_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# GCC 12's -Wrestrict misfires inside libstdc++'s std::string (GCC bug 105329)
# at -O2 for this target; the Linux build keeps the warning.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
# The Windows tests run under Wine.
find_program(ZEMBRA_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
# A clean Windows PC has no zlib1.dll: zlib is linked statically, like every
# other library of the programs (see CMakeLists.txt).
set(ZLIB_USE_STATIC_LIBS ON)
