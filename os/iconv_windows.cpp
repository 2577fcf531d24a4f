/*
 * Implements iconv_open, iconv and iconv_close over Windows code pages. iconv_open turns both
 * names into page numbers and checks that the system knows them; the handle holds only those two
 * numbers. iconv works one character at a time: it reads the character as UTF-16 units, either
 * directly or through CharLength and Decode. It then writes those units, either directly or
 * through Encode. It copies the result and moves both pointers only once the whole character fits,
 * so after any error the pointers rest on the character that failed.
 */
#include "os/iconv_windows.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// Code page numbers from CodePageOf; no shift state is kept between calls.
struct ZembraIconv {
  unsigned from;
  unsigned to;
};

namespace {

constexpr unsigned kUtf16Le = 1200;
constexpr unsigned kUtf16Be = 1201;
constexpr unsigned kUtf8 = CP_UTF8;

// iconv's names of the sets this program converts, as code page numbers.
unsigned CodePageOf(const char* name) {
  // An upper-cased copy, so names are matched case-insensitively.
  std::string n;
  for (const char* p = name; *p != '\0'; ++p)
    n += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  struct Named {
    const char* name;
    unsigned page;
  };
  // A bare "UTF-16" is read as little-endian here, and GBK and GB2312 share page 936.
  static const Named kNames[] = {
      {"UTF-8", kUtf8},
      {"UTF8", kUtf8},
      {"UTF-16LE", kUtf16Le},
      {"UTF-16", kUtf16Le},
      {"UTF-16BE", kUtf16Be},
      {"UTF-7", 65000},
      {"ASCII", 20127},
      {"US-ASCII", 20127},
      {"ANSI_X3.4-1968", 20127},
      {"MACINTOSH", 10000},
      {"MAC", 10000},
      {"MAC-CYRILLIC", 10007},
      {"MAC-UK", 10017},
      {"MAC-CENTRALEUROPE", 10029},
      {"MAC-IS", 10079},
      {"JOHAB", 1361},
      {"GBK", 936},
      {"GB2312", 936},
      {"GB18030", 54936},
      {"BIG5", 950},
      {"SHIFT_JIS", 932},
      {"SJIS", 932},
      {"EUC-KR", 51949},
      {"UHC", 949},
      {"EUC-JP", 20932},
      {"KOI8-R", 20866},
      {"KOI8-U", 21866},
  };
  for (const Named& known : kNames) {
    if (n == known.name) return known.page;
  }
  // Parses the decimal digits after a prefix; an empty rest, trailing characters, 0 or a value
  // above 65535 give 0, meaning unknown.
  const auto number = [&](std::size_t from) -> unsigned {
    if (from >= n.size()) return 0;
    char* end = nullptr;
    const unsigned long page = std::strtoul(n.c_str() + from, &end, 10);
    return *end == '\0' && page > 0 && page < 65536 ? static_cast<unsigned>(page) : 0;
  };
  // "CP1252" and "WINDOWS-1252" both give 1252.
  if (n.rfind("CP", 0) == 0) return number(2);
  if (n.rfind("WINDOWS-", 0) == 0) return number(8);
  // ISO-8859-N becomes page 28590 + N, so "ISO-8859-5" gives 28595; "ISO-8859-" alone gives 0.
  if (n.rfind("ISO-8859-", 0) == 0) {
    const unsigned part = number(9);
    return part != 0 ? 28590 + part : 0;
  }
  return 0;
}

bool IsUtf16(unsigned page) { return page == kUtf16Le || page == kUtf16Be; }

// The length of the character at in[0..left) in a multi-byte page, or 0 when
// the input ends inside it.
std::size_t CharLength(unsigned page, const unsigned char* in, std::size_t left) {
  std::size_t length = 1;
  if (page == kUtf8) {
    const unsigned char lead = in[0];
    // The lead byte alone sets the length: below 0xC0 (ASCII or a stray continuation byte) is 1,
    // below 0xE0 is 2, below 0xF0 is 3, and anything higher is 4. Continuation bytes are left for
    // Decode to check.
    length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  } else if (page == 54936) {  // GB18030: two or four bytes after a lead byte
    // A second byte from 0x30 to 0x39 marks a four-byte character; with one byte left the lead
    // counts as two bytes, so the result below is 0.
    if (in[0] >= 0x81 && in[0] <= 0xFE)
      length = left >= 2 && in[1] >= 0x30 && in[1] <= 0x39 ? 4 : 2;
  } else if (IsDBCSLeadByteEx(page, in[0])) {
    length = 2;
  }
  // A character that runs past the input gives 0, which iconv reports as EINVAL so the caller can
  // add more bytes.
  return length <= left ? length : 0;
}

// Decodes one character of `page` into UTF-16 units; false when it has none.
bool Decode(unsigned page, const char* in, std::size_t length, wchar_t* units, int* count) {
  // Bytes from 0x80 up are refused for the ASCII page before the system call.
  if (page == 20127 && static_cast<unsigned char>(in[0]) >= 0x80) return false;
  // Pages that take no flags, as MultiByteToWideChar's documentation lists them.
  const bool noFlags = page == 42 || page == 65000 || (page >= 50220 && page <= 50229) ||
                       (page >= 57002 && page <= 57011);
  *count = MultiByteToWideChar(page, noFlags ? 0 : MB_ERR_INVALID_CHARS, in,
                               static_cast<int>(length), units, 2);
  // units has room for two UTF-16 units, one surrogate pair, which covers one character outside
  // the BMP.
  return *count > 0;
}

// Encodes one character (one or two UTF-16 units) into `page`; false when the
// page has no such character. A best fit or default character ('?') is no
// encoding: the bytes must decode to the same character again.
bool Encode(unsigned page, const wchar_t* units, int count, char* out, int* length) {
  // A lone surrogate is refused for UTF-8 before any system call.
  if (page == kUtf8 && count == 1 && units[0] >= 0xD800 && units[0] <= 0xDFFF) return false;
  const bool noFlags = page == kUtf8 || page == 65000 || page == 54936 || page == 42 ||
                       (page >= 50220 && page <= 50229) || (page >= 57002 && page <= 57011);
  *length = WideCharToMultiByte(page, noFlags ? 0 : WC_NO_BEST_FIT_CHARS, units, count, out, 8,
                                nullptr, nullptr);
  if (*length <= 0) return false;
  wchar_t back[4];
  // The bytes are decoded back and compared with the input units, so any substitute character
  // fails the check instead of passing as an encoding.
  const int decoded = MultiByteToWideChar(page, 0, out, *length, back, 4);
  return decoded == count && std::equal(back, back + count, units);
}

}  // namespace

iconv_t iconv_open(const char* to, const char* from) {
  const unsigned toPage = CodePageOf(to);
  const unsigned fromPage = CodePageOf(from);
  CPINFO info;
  const auto known = [&](unsigned page) {
    // Page 0 (an unknown name) is never accepted; UTF-16 and UTF-8 skip GetCPInfo.
    return page != 0 && (IsUtf16(page) || page == kUtf8 || GetCPInfo(page, &info));
  };
  if (!known(toPage) || !known(fromPage)) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  return new ZembraIconv{fromPage, toPage};
}

int iconv_close(iconv_t cd) {
  delete cd;
  return 0;
}

std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  // A null input is the POSIX reset call; with no state to reset it returns 0.
  if (in == nullptr || *in == nullptr) return 0;  // no shift state to reset
  while (*inLeft > 0) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(*in);
    wchar_t units[2];
    int count = 0;
    std::size_t consumed = 0;
    if (IsUtf16(cd->from)) {
      const auto unit = [&](std::size_t at) -> wchar_t {
        return cd->from == kUtf16Le ? static_cast<wchar_t>(bytes[at] | bytes[at + 1] << 8)
                                    : static_cast<wchar_t>(bytes[at] << 8 | bytes[at + 1]);
      };
      // A single trailing byte is an incomplete unit, so the result is EINVAL rather than EILSEQ.
      if (*inLeft < 2) {
        errno = EINVAL;
        return static_cast<std::size_t>(-1);
      }
      units[0] = unit(0);
      count = 1;
      consumed = 2;
      // A high surrogate must be followed by a low one; a lone low surrogate passes here as a
      // single unit.
      if (units[0] >= 0xD800 && units[0] <= 0xDBFF) {
        if (*inLeft < 4) {
          errno = EINVAL;
          return static_cast<std::size_t>(-1);
        }
        units[1] = unit(2);
        if (units[1] < 0xDC00 || units[1] > 0xDFFF) {
          errno = EILSEQ;
          return static_cast<std::size_t>(-1);
        }
        count = 2;
        consumed = 4;
      }
    } else {
      consumed = CharLength(cd->from, bytes, *inLeft);
      if (consumed == 0) {
        errno = EINVAL;
        return static_cast<std::size_t>(-1);
      }
      if (!Decode(cd->from, *in, consumed, units, &count)) {
        errno = EILSEQ;
        return static_cast<std::size_t>(-1);
      }
    }
    char encoded[8];
    int length = 0;
    if (IsUtf16(cd->to)) {
      for (int i = 0; i < count; ++i) {
        const unsigned u = static_cast<unsigned>(units[i]);
        // The unit's low byte goes first for little-endian output, so U+20AC becomes AC 20.
        encoded[2 * i] = static_cast<char>(cd->to == kUtf16Le ? u & 0xFF : u >> 8);
        encoded[2 * i + 1] = static_cast<char>(cd->to == kUtf16Le ? u >> 8 : u & 0xFF);
      }
      length = 2 * count;
    } else if (!Encode(cd->to, units, count, encoded, &length)) {
      errno = EILSEQ;
      return static_cast<std::size_t>(-1);
    }
    // This check comes before the copy, so nothing of this character is written and *in still
    // points at it.
    if (static_cast<std::size_t>(length) > *outLeft) {
      errno = E2BIG;
      return static_cast<std::size_t>(-1);
    }
    std::memcpy(*out, encoded, static_cast<std::size_t>(length));
    *out += length;
    *outLeft -= static_cast<std::size_t>(length);
    *in += consumed;
    *inLeft -= consumed;
  }
  // Each character that Encode accepts converts back exactly, so no conversion is counted as
  // irreversible.
  return 0;
}
