#pragma once
// A satellite name as the workbook writes it against the bytes the TP file
// stores: characters the narrow code page cannot hold become '?' on the way.
#include <optional>
#include <string_view>

#include "platform/strings.h"

namespace checks {

// What the code page loses of the name text (the name cell's text, "#" and
// all, as the workbook holds it): "the characters U+4E2D and U+661F", or
// nothing when every character reaches the TP file.
std::optional<CString> CodePageLoss(std::u16string_view nameCell);

}  // namespace checks
