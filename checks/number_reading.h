#pragma once
// The import reads a number the way C's strtol does: digits up to the first
// other character. This says when that loses what the text shows.
#include <optional>

#include "platform/strings.h"

namespace checks {

// Why the text is read only in part ("the fraction .5 is dropped"), or
// nothing when the number read is the number the text shows. A text without
// leading digits is left to the range checks.
std::optional<CString> PartialReading(const CString& text);

// A number cell's text as the operator typed it: "11.50000000" -> "11.5".
CString WithoutTrailingZeros(const CString& text);

}  // namespace checks
