// OLE2 files for the tests on Windows, where libgsf does not build.
#include <fstream>
#include <stdexcept>

#include "support/biff_writer.h"
#include "support/raw_containers.h"

namespace test_support {

// libgsf does not build for Windows: files of one stream come from the
// byte-level writer; the tests of other layouts run on Linux only.
void WriteOle2(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& streams,
               unsigned sectorSize) {
  if (streams.size() != 1 || sectorSize != 512)
    throw std::runtime_error("only OLE2 files of one stream are written here");
  std::ofstream(path, std::ios::binary) << RawOle2(streams[0].first, streams[0].second);
}

}  // namespace test_support
