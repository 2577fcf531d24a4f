#pragma once
// Narrowing and widening between UTF-16 and the process's narrow character
// set (the locale's LC_CTYPE character set; the plain C/POSIX locale counts
// as UTF-8). This stands in for the ANSI code page of the Windows build.
#include <filesystem>
#include <string>
#include <string_view>

#include "os/standard_output.h"
#include "platform/strings.h"

namespace platform {

// The narrow character set's name as iconv knows it.
std::string NarrowCharset();
// True when texts can be converted between UTF-16 and the named set; where
// they cannot, the conversions below take the texts as UTF-8.
bool CanConvert(const std::string& charset);

// A character the narrow set cannot represent becomes '?'; in UTF-8, a lone
// surrogate becomes U+FFFD.
CString NarrowFromWide(std::u16string_view wide);
// A byte sequence that is not valid in the narrow set becomes U+FFFD.
std::u16string WideFromNarrow(std::string_view narrow);

// The same, for a character set named as iconv names it.
CString NarrowFromWide(std::u16string_view wide, const std::string& charset);
std::u16string WideFromNarrow(std::string_view narrow, const std::string& charset);

// For names that are bytes before they are text (file paths): a byte that
// does not decode in the narrow set becomes a lone surrogate U+DC80..U+DCFF
// and goes back to the same byte, so any byte sequence survives the way to
// UTF-16 and back. On Windows, where narrow is the ANSI code page, a
// character of a path that the code page has not is carried as the byte 0x01
// and four hex digits of its UTF-16 unit, so any file name survives the way
// to narrow and back.
std::u16string WideFromNarrowLossless(std::string_view narrow);
CString NarrowFromWideLossless(std::u16string_view wide);
std::u16string WideFromNarrowLossless(std::string_view narrow, const std::string& charset);
CString NarrowFromWideLossless(std::u16string_view wide, const std::string& charset);

// A path as the system takes it (its bytes on POSIX, UTF-16 on Windows),
// and back; lossless both ways. A path is held in this form from here on,
// and narrowed only to be shown or put into the connection string.
std::filesystem::path NativePath(const CString& path);
CString NarrowFromNative(const std::filesystem::path& path);

// UTF-8 fit for a terminal, a dialog or a report: control characters (C0,
// DEL, C1) and surrogates that pair with nothing are written as \xNN or
// \uNNNN, and so is each byte that WideFromNarrowLossless escaped (\xe9).
std::string DisplayUtf8(std::u16string_view wide);
// The same for a narrow text (a path, a cell's text).
std::string DisplayUtf8(std::string_view narrow);
// The same for a narrow text, in the narrow set: what a message may quote
// of a file name, a cell or a TP file without the terminal acting on it. On
// Windows a character the code page has not keeps its mark (as a path
// does), for a console to show it; see NarrowTextForms.
CString Printable(std::string_view narrow);
// Appends Printable(narrow) to out (no copy for text that needs no escape).
void AppendPrintable(CString& out, std::string_view narrow);

// How the standard streams show the program's texts: narrow texts (a
// console shows each character a mark carries, a file gets '?' for it), and
// UTF-8 texts such as JSON.
os::TextForms NarrowTextForms();
os::TextForms Utf8TextForms();

// Conversions between UTF-8 and UTF-16 independent of the locale, for the
// workbook formats, which store UTF-8 or UTF-16 themselves.
std::string Utf8FromUtf16(std::u16string_view wide);
std::u16string Utf16FromUtf8(std::string_view utf8);

}  // namespace platform
