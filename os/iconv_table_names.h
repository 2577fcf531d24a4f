#pragma once
// The character sets the browser build converts, by the names iconv gives
// them: the Unicode forms, which need no table, and a table for each of the
// others (the .xls code pages, and the sets zembra-tp's --charset names in
// its help and a Windows ANSI code page may be).
#include <span>
#include <string>
#include <string_view>

namespace os {

enum class UnicodeForm { None, Utf8, Utf16Le, Utf16Be, Utf32Le };

// The Unicode form a name stands for, or None.
UnicodeForm UnicodeFormOf(std::string_view charset);
// The name of the table a set is converted with ("CP1252" for "windows-1252"
// and "cp1252"); empty when there is none.
std::string TableNameOf(std::string_view charset);
// Every table, by the name iconv knows it by (and the file it is kept in).
std::span<const char* const> TableNames();

}  // namespace os
