#include "platform/codepage.h"

#include "workbook/iconv_cache.h"
#include "workbook/text_util.h"

#include "os/code_page.h"
#include "os/iconv.h"
#include "os/system.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <vector>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr const char* kUtf16Host =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

bool IsUtf8Name(const std::string& set) { return set == "UTF-8" || set == "utf8" || set == "UTF8"; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// One conversion through a descriptor of the cache.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(workbook::CachedIconv(to, from)) {}
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can; returns false at an input sequence that
  // cannot be converted (in_left then still holds it).
  bool Run(char*& in, std::size_t& in_left, std::string& out) {
    return workbook::IconvAppend(cd_, in, in_left, out);
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool CanConvert(const std::string& charset) {
  return IsUtf8Name(charset) ||
         workbook::CachedIconv(kUtf16Host, charset.c_str()) != reinterpret_cast<iconv_t>(-1);
}

namespace {
// A plain C or POSIX locale (ASCII, or none named) counts as UTF-8.
bool CountsAsUtf8(std::string_view codeset) {
  return codeset.empty() || codeset == "UTF-8" || codeset == "ANSI_X3.4-1968" || codeset == "ASCII";
}
}  // namespace

std::string NarrowCharset() {
  const std::string_view codeset = os::SystemCodeset();
  return CountsAsUtf8(codeset) ? "UTF-8" : std::string(codeset);
}

namespace {

// A byte that the narrow set cannot decode, carried in UTF-16 as a lone
// low surrogate (0x80..0xFF become U+DC80..U+DCFF).
constexpr char16_t kEscapedByteBase = 0xDC00;
bool IsEscapedByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// How a byte that does not decode, or a lone surrogate, is carried.
// What becomes of what does not convert: U+FFFD or '?'; an escaped byte;
// or also, for a path on Windows, a character the ANSI code page has not.
enum class Broken { Replace, Escape, EscapeWide };

// On Windows a file name may hold characters the ANSI code page has not. The
// narrow form of a path carries each such UTF-16 unit as this byte and four
// hex digits: file names cannot hold control characters, so nothing else
// reads the same.
constexpr char kWideUnitMark = '\x01';
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unit carried at narrow[at] (kWideUnitMark and four digits), or -1.
long WideUnitAt(std::string_view narrow, std::size_t at) {
  if (at + 5 > narrow.size() || narrow[at] != kWideUnitMark) return -1;
  long unit = 0;
  for (std::size_t k = 1; k <= 4; ++k) {
    const int digit = HexValue(narrow[at + k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

std::string Utf8FromUtf16(std::u16string_view wide, Broken broken) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      workbook::AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else if (broken == Broken::Escape && IsEscapedByte(c)) {
      out += static_cast<char>(c - kEscapedByteBase);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      workbook::AppendUtf8(out, kReplacement);
    } else {
      workbook::AppendUtf8(out, c);
    }
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view utf8, Broken broken) {
  // Each byte of a sequence that does not decode: one replacement for the
  // sequence, or one escaped byte each.
  const auto undecodable = [&](std::u16string& out, std::size_t at, std::size_t count) {
    if (broken == Broken::Replace) {
      out += kReplacement;
      return;
    }
    for (std::size_t k = 0; k < count; ++k)
      out += static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(utf8[at + k]));
  };
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      undecodable(out, i, 1);
      ++i;
      continue;
    }
    int taken = 0;
    while (taken < extra && i + 1 + taken < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + 1 + taken]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + 1 + taken]) & 0x3F);
      ++taken;
    }
    if (taken < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      undecodable(out, i, 1 + static_cast<std::size_t>(taken));
      i += 1 + taken;
      continue;
    }
    AppendUtf16(out, cp);
    i += 1 + extra;
  }
  return out;
}

CString NarrowFromWideIn(std::u16string_view wide, const std::string& charset, Broken broken) {
  if (IsUtf8Name(charset)) return Utf8FromUtf16(wide, broken);
  Converter conv(charset.c_str(), kUtf16Host);
  if (!conv.ok()) return Utf8FromUtf16(wide, broken);
  std::vector<char16_t> units(wide.begin(), wide.end());
  char* in = reinterpret_cast<char*>(units.data());
  std::size_t in_left = units.size() * sizeof(char16_t);
  std::string out;
  while (!conv.Run(in, in_left, out)) {
    // Skip the one character (one or two UTF-16 units) that has no narrow form.
    const auto* unit = reinterpret_cast<const char16_t*>(in);
    std::size_t skip = sizeof(char16_t);
    if (in_left >= 2 * sizeof(char16_t) && IsHighSurrogate(unit[0]) && IsLowSurrogate(unit[1])) {
      skip *= 2;
    }
    skip = std::min(skip, in_left);
    if (broken == Broken::EscapeWide) {
      for (std::size_t k = 0; k < skip / sizeof(char16_t); ++k) {
        out += kWideUnitMark;
        for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit[k] >> shift) & 0xF];
      }
    } else {
      const bool escaped = broken == Broken::Escape && IsEscapedByte(unit[0]);
      out += escaped ? static_cast<char>(unit[0] - kEscapedByteBase) : '?';
    }
    in += skip;
    in_left -= skip;
  }
  return out;
}

std::u16string WideFromNarrowIn(std::string_view narrow, const std::string& charset,
                                Broken broken) {
  if (IsUtf8Name(charset)) return Utf16FromUtf8(narrow, broken);
  Converter conv(kUtf16Host, charset.c_str());
  if (!conv.ok()) return Utf16FromUtf8(narrow, broken);
  std::string bytes(narrow);
  char* in = bytes.data();
  std::size_t in_left = bytes.size();
  std::string out;
  std::u16string wide;
  auto flush = [&] {
    wide.append(reinterpret_cast<const char16_t*>(out.data()), out.size() / sizeof(char16_t));
    out.clear();
  };
  while (!conv.Run(in, in_left, out)) {
    flush();
    wide += broken == Broken::Escape
                ? static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(*in))
                : kReplacement;
    ++in;
    --in_left;
  }
  flush();
  return wide;
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view wide) { return Utf8FromUtf16(wide, Broken::Replace); }

std::u16string Utf16FromUtf8(std::string_view utf8) { return Utf16FromUtf8(utf8, Broken::Replace); }

namespace {
// The common case, a UTF-8 locale, without building the charset's name.
bool LocaleIsUtf8() { return CountsAsUtf8(os::SystemCodeset()); }
}  // namespace

CString NarrowFromWide(std::u16string_view wide) {
  return LocaleIsUtf8() ? Utf8FromUtf16(wide) : NarrowFromWide(wide, NarrowCharset());
}

std::u16string WideFromNarrow(std::string_view narrow) {
  return LocaleIsUtf8() ? Utf16FromUtf8(narrow) : WideFromNarrow(narrow, NarrowCharset());
}

CString NarrowFromWide(std::u16string_view wide, const std::string& charset) {
  return NarrowFromWideIn(wide, charset, Broken::Replace);
}

std::u16string WideFromNarrow(std::string_view narrow, const std::string& charset) {
  return WideFromNarrowIn(narrow, charset, Broken::Replace);
}

std::u16string WideFromNarrowLossless(std::string_view narrow) {
  if (LocaleIsUtf8()) return Utf16FromUtf8(narrow, Broken::Escape);
  if constexpr (!os::kWidePaths) return WideFromNarrowIn(narrow, NarrowCharset(), Broken::Escape);
  // Characters the code page has not come back from their marks.
  std::u16string wide;
  std::size_t piece = 0;
  for (std::size_t at = 0; at < narrow.size(); ++at) {
    const long unit = WideUnitAt(narrow, at);
    if (unit < 0) continue;
    wide += WideFromNarrowIn(narrow.substr(piece, at - piece), NarrowCharset(), Broken::Escape);
    wide += static_cast<char16_t>(unit);
    at += 4;
    piece = at + 1;
  }
  return wide + WideFromNarrowIn(narrow.substr(piece), NarrowCharset(), Broken::Escape);
}

CString NarrowFromWideLossless(std::u16string_view wide) {
  // Windows paths may hold characters the code page has not.
  constexpr Broken kPath = os::kWidePaths ? Broken::EscapeWide : Broken::Escape;
  return LocaleIsUtf8() ? Utf8FromUtf16(wide, Broken::Escape)
                        : NarrowFromWideIn(wide, NarrowCharset(), kPath);
}

std::u16string WideFromNarrowLossless(std::string_view narrow, const std::string& charset) {
  return WideFromNarrowIn(narrow, charset, Broken::Escape);
}

CString NarrowFromWideLossless(std::u16string_view wide, const std::string& charset) {
  return NarrowFromWideIn(wide, charset, Broken::Escape);
}

std::filesystem::path NativePath(const CString& path) {
  if constexpr (!os::kWidePaths) return std::filesystem::path(path);
  const std::u16string wide = WideFromNarrowLossless(path);
  return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}

CString NarrowFromNative(const std::filesystem::path& path) {
  if constexpr (!os::kWidePaths) return path.string();
  const std::wstring wide = path.wstring();
  return NarrowFromWideLossless(std::u16string(wide.begin(), wide.end()));
}

std::string DisplayUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  const auto escape = [&out](unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += value > 0xFF ? "\\u" : "\\x";
    for (int shift = value > 0xFF ? 12 : 4; shift >= 0; shift -= 4)
      out += kHex[(value >> shift) & 0xF];
  };
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      workbook::AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else if (IsEscapedByte(c)) {
      escape(c - kEscapedByteBase);  // a byte that is no character
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      escape(c);  // control characters, and surrogates that pair with nothing
    } else {
      workbook::AppendUtf8(out, c);
    }
  }
  return out;
}

std::string DisplayUtf8(std::string_view narrow) {
  return DisplayUtf8(WideFromNarrowLossless(narrow));
}

CString Printable(std::string_view narrow) {
  CString out;
  AppendPrintable(out, narrow);
  return out;
}

void AppendPrintable(CString& out, std::string_view narrow) {
  const bool plain =
      std::all_of(narrow.begin(), narrow.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (plain) {
    out += narrow;
  } else {
    out += NarrowFromWideLossless(Utf16FromUtf8(DisplayUtf8(narrow)));
  }
}

os::TextForms NarrowTextForms() {
  const auto forConsole = [](std::string_view narrow) { return WideFromNarrowLossless(narrow); };
  // Each character a mark carries becomes '?', as the code page shows it;
  // every other byte stays.
  const auto forFile = [](std::string_view narrow) {
    std::string bytes;
    bytes.reserve(narrow.size());
    for (std::size_t at = 0; at < narrow.size(); ++at) {
      const long unit = WideUnitAt(narrow, at);
      if (unit < 0) {
        bytes += narrow[at];
        continue;
      }
      at += 4;
      const bool pairs = IsHighSurrogate(static_cast<char16_t>(unit)) &&
                         IsLowSurrogate(static_cast<char16_t>(WideUnitAt(narrow, at + 1)));
      if (pairs) at += 5;
      bytes += '?';
    }
    return bytes;
  };
  return {forConsole, forFile};
}

os::TextForms Utf8TextForms() {
  return {[](std::string_view utf8) { return Utf16FromUtf8(utf8); }, nullptr};
}

}  // namespace platform
