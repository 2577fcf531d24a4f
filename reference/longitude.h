#pragma once
// Orbital positions as operators and lists write them.
#include <optional>
#include <string>
#include <string_view>

namespace reference {

// A longitude in tenths of a degree, east positive: "19.2E", "19.2°E",
// "E 19.2", "19,2E", "30W", "30.0 W", "-30" (a sign and no letter; a plain
// number is east). ASCII letter case aside; spaces only around the text and
// between the number and its letter; more decimals are rounded to the
// tenth. Nothing for any other text, beyond 180 degrees, or a comma that
// groups thousands ("1,920").
std::optional<int> ReadLongitude(std::u16string_view text);

// "19.2E", "30.0W": the form ReadLongitude reads back.
std::string LongitudeText(int tenths);

// How far apart two longitudes are, in tenths of a degree, the short way
// round: 180E and 180W are one place.
int Separation(int a, int b);

// A name split from the position it starts or ends with, as lists and scan
// tables write names: "19.2E Astra 1KR", "Astra 1KR (19.2E)", "Astra-19.2E",
// "Intelsat8_C-166.0E", "Thor 5 0.8W". The position is a number and then
// its letter ("W2" is no position); at the end after a space, '/' or '@' it
// needs its decimals ("Astra 2E" is a satellite). rest is what is left,
// without the separator. Where the list gives the satellite's position
// (listPosition), a dashed one without decimals counts only when it names
// that place within a degree: "Astra-2E" at 28.2E is a satellite's name,
// "Hotbird-13E" at 13.0E a position.
struct NamedPosition {
  std::string_view rest;
  std::optional<int> position;
};
NamedPosition SplitPosition(std::string_view utf8Name,
                            std::optional<int> listPosition = std::nullopt);

// A scan table's file name without its extension ("Astra-19.2E.conf" gives
// "Astra-19.2E"; "Astra-19.2E" has none: ".2E" is part of the position).
std::string_view WithoutExtension(std::string_view fileName);

}  // namespace reference
