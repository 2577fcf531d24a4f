/*
 * Builds JSON string literals. JsonString escapes its input byte by byte, passing every byte of
 * 0x20 and above through unchanged, so UTF-8 sequences stay intact. JsonNarrow first converts a
 * narrow text to display UTF-8.
 */
#include "cli/json_text.h"

#include <cstdio>

#include "platform/codepage.h"

namespace zembra_cli {

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonNarrow(std::string_view narrow) {
  return JsonString(platform::DisplayUtf8(narrow));
}

}  // namespace zembra_cli
