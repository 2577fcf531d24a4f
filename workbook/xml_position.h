#pragma once
// A place in an XML part as expat counts it: CR, LF and CR LF each end a
// line, and a column counts characters, not bytes.
#include <cstdint>

namespace workbook {

struct XmlPosition {
  std::uint64_t line = 1, column = 0;
  bool afterCr = false;  // a CR ended the bytes counted: an LF next is its
  // Moves past the UTF-8 of [p, end).
  void Pass(const char* p, const char* end);
};

}  // namespace workbook
