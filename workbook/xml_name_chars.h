#pragma once
// The characters outside ASCII that an XML name may start with, and hold,
// as expat judges them: the scanner of sheets classifies names by these
// tables, so that it accepts exactly the names expat accepts, at the cost
// of a table look-up.
namespace workbook {

bool IsXmlNameStartOutsideAscii(char32_t c);
bool IsXmlNameCharOutsideAscii(char32_t c);

}  // namespace workbook
