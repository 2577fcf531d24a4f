/*
 * Maps a charset name, in any letter case, to one of the Unicode forms or to the name of the table
 * it is converted with. TableNameOf upper-cases the name, rewrites a WINDOWS- prefix to CP,
 * resolves aliases, and otherwise accepts the name only if kTables lists it; TableNames hands out
 * that same list.
 */
#include "os/iconv_table_names.h"

#include <algorithm>
#include <iterator>

namespace os {
namespace {

// The .xls code pages, then the sets the Windows build knows by name.
constexpr const char* kTables[] = {
    "ASCII",       "CP437",       "CP737",       "CP775",        "CP850",
    "CP852",       "CP855",       "CP857",       "CP858",        "CP860",
    "CP861",       "CP862",       "CP863",       "CP864",        "CP865",
    "CP866",       "CP869",       "CP874",       "CP932",        "CP936",
    "CP949",       "CP950",       "CP1250",      "CP1251",       "CP1252",
    "CP1253",      "CP1254",      "CP1255",      "CP1256",       "CP1257",
    "CP1258",      "JOHAB",       "MACINTOSH",   "MAC-CYRILLIC", "MAC-CENTRALEUROPE",
    "MAC-IS",      "GB2312",      "GB18030",     "SHIFT_JIS",    "EUC-KR",
    "EUC-JP",      "KOI8-R",      "KOI8-U",      "ISO-8859-1",   "ISO-8859-2",
    "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6",   "ISO-8859-7",
    "ISO-8859-8",  "ISO-8859-9",  "ISO-8859-10", "ISO-8859-11",  "ISO-8859-13",
    "ISO-8859-14", "ISO-8859-15", "ISO-8859-16"};

// Maps an extra name to the kTables entry whose table converts it.
struct Alias {
  const char* name;
  const char* table;
};
// Other names, and sets the C library converts as another (the tests hold
// each alias to the C library's own conversion).
constexpr Alias kAliases[] = {
    {"GBK", "CP936"},
    {"UHC", "CP949"},
    {"BIG5", "CP950"},
    {"MAC-UK", "MAC-CYRILLIC"},
    {"US-ASCII", "ASCII"},
    {"ANSI_X3.4-1968", "ASCII"},
    {"MAC", "MACINTOSH"},
    {"SJIS", "SHIFT_JIS"},
    {"EUC-CN", "GB2312"},
    {"LATIN1", "ISO-8859-1"},
    {"ISO8859-1", "ISO-8859-1"},
    {"BIG-5", "CP950"},
};

// Only a to z are changed, so "utf-8" matches "UTF-8"; digits, punctuation and bytes above 0x7F
// pass unchanged.
std::string Upper(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return out;
}

}  // namespace

// Only these exact spellings count: a bare "UTF-16", or UTF-32BE, gives None.
UnicodeForm UnicodeFormOf(std::string_view charset) {
  const std::string name = Upper(charset);
  if (name == "UTF-8" || name == "UTF8") return UnicodeForm::Utf8;
  if (name == "UTF-16LE") return UnicodeForm::Utf16Le;
  if (name == "UTF-16BE") return UnicodeForm::Utf16Be;
  if (name == "UTF-32LE") return UnicodeForm::Utf32Le;
  return UnicodeForm::None;
}

std::string TableNameOf(std::string_view charset) {
  std::string name = Upper(charset);
  // "windows-1252" becomes "WINDOWS-1252" and then "CP1252", so the alias and table lookups below
  // see the CP form.
  if (name.starts_with("WINDOWS-")) name = "CP" + name.substr(8);
  for (const Alias& alias : kAliases) {
    // An alias's target is returned without a check against kTables, so each target must itself be
    // a kTables name.
    if (name == alias.name) return alias.table;
  }
  // A name that is neither an alias nor in kTables gives an empty string, meaning no table.
  const auto known = std::find(std::begin(kTables), std::end(kTables), name);
  return known != std::end(kTables) ? name : std::string();
}

std::span<const char* const> TableNames() { return kTables; }

}  // namespace os
