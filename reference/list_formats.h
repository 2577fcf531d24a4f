#pragma once
// The two list formats, each read from the list's bytes.
#include <memory>
#include <string>
#include <vector>

#include "os/byte_source.h"
#include "reference/tp_list.h"

namespace reference::detail {

// Both throw ListError with the place and the reason (not the file name,
// which the caller puts first).
std::vector<ListSatellite> ReadSatellitesXml(std::shared_ptr<const os::ByteSource> source);
// A dvbv5 file holds one satellite, named by the file (its name may give
// the position: "Astra-19.2E").
std::vector<ListSatellite> ReadDvbv5(const std::string& bytes, const std::string& fileStem);

}  // namespace reference::detail
