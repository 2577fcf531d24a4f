#pragma once
// The two list formats, each read from the list's bytes into list.
#include <string>
#include <string_view>

#include "reference/tp_list.h"

namespace reference::detail {

// Both take what they can use into list, skipping (list.Skip) an entry
// with a missing, unreadable or out-of-range value, and throw ListError
// with the place and the reason (not the file name, which the caller puts
// first) for a file that is no list of theirs or is malformed.
void ReadSatellitesXml(std::string bytes, TpList& list);
// A dvbv5 file holds one satellite, named by the file (its name may give
// the position: "Astra-19.2E").
void ReadDvbv5(std::string_view bytes, std::string_view fileName, TpList& list);

}  // namespace reference::detail
