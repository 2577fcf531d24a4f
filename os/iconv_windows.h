#pragma once
// The part of POSIX iconv this program uses, on Windows: conversions between
// Windows code pages, done by MultiByteToWideChar and WideCharToMultiByte,
// one character at a time so that a character without a counterpart stops
// the conversion exactly there (EILSEQ), as iconv does. Charset names are
// iconv's ("CP1252", "UTF-8", "UTF-16LE", "GBK", "MACINTOSH", ...).
#include <cstddef>

struct ZembraIconv;
using iconv_t = ZembraIconv*;

iconv_t iconv_open(const char* to, const char* from);
std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft);
int iconv_close(iconv_t cd);
