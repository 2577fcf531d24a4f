#pragma once
// Orbital positions as operators and lists write them.
#include <optional>
#include <string>
#include <string_view>

namespace reference {

// A longitude in tenths of a degree, east positive: "19.2E", "19.2°E",
// "E 19.2", "19,2E", "30W", "30.0 W", "-30" (a sign and no letter; a plain
// number is east). ASCII letter case and spaces aside; more decimals are
// rounded to the tenth. Nothing for any other text, or beyond 180 degrees.
std::optional<int> ReadLongitude(std::u16string_view text);

// "19.2E", "30.0W": the form ReadLongitude reads back.
std::string LongitudeText(int tenths);

}  // namespace reference
