#pragma once
// A folder of dvbv5 scan tables of the public dvb-s tables' count, size and
// names ("Astra-19.2E", "AMC1-103w", "Intelsat8_C-166.0E.conf"): 116
// satellites at 116 places, about 0.4 MiB together.
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ScanTable {
  std::string path;
  std::string position;  // as --sat takes it: "19.2E"
};

inline constexpr int kPublicDvbSTables = 116;

std::vector<ScanTable> WriteScanTables(const std::filesystem::path& folder,
                                       int count = kPublicDvbSTables);

}  // namespace test_support
