#include "support/scan_tables.h"

#include <fstream>

namespace test_support {

std::vector<ScanTable> WriteScanTables(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  std::vector<ScanTable> tables;
  for (int k = 0; k < count; ++k) {
    // 116 places 3.1 degrees apart, west and east, in each form the public
    // tables name their files.
    const int tenths = -1790 + k * 31;
    const int size = tenths < 0 ? -tenths : tenths;
    const std::string degrees = std::to_string(size / 10) + "." + std::to_string(size % 10);
    const char side = tenths < 0 ? 'W' : 'E';
    std::string name;
    switch (k % 4) {
      case 0:
        name = "Sat" + std::to_string(k) + "-" + degrees + side;
        break;
      case 1:
        name = "Sat" + std::to_string(k) + "_C-" + degrees + side + ".conf";
        break;
      case 2:
        name = "Sat-" + std::to_string(k) + "-" + degrees + side;
        break;
      default:
        // "AMC1-103w": whole degrees in lower case, where the place has them.
        name = size % 10 == 0 ? "Sat" + std::to_string(k) + "-" + std::to_string(size / 10) +
                                    static_cast<char>(side + ('a' - 'A'))
                              : "Sat" + std::to_string(k) + "-" + degrees + side;
    }
    std::ofstream file(folder / name, std::ios::binary);
    file << "# " << name << "\n";
    // 28 TPs, Ku and C band alike, about 3.5 KB in all.
    const bool cBand = k % 5 == 0;
    for (int t = 0; t < 28; ++t) {
      const int mhz = cBand ? 3410 + t * 27 : 10714 + t * 73;
      file << "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS" << (t % 2 ? "2" : "")
           << "\n\tFREQUENCY = " << mhz * 1000
           << "\n\tPOLARIZATION = " << (t % 3 ? "HORIZONTAL" : "VERTICAL")
           << "\n\tSYMBOL_RATE = " << (22000 + 500 * (t % 12)) * 1000
           << "\n\tINNER_FEC = AUTO\n\tINVERSION = AUTO\n\n";
    }
    tables.push_back({(folder / name).string(), degrees + side});
  }
  return tables;
}

}  // namespace test_support
