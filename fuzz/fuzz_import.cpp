// The whole import from a file's bytes: workbook access, the satellite
// reader with its report, and the image.
#include "ExcelReader/source/TpImport.h"
#include "fuzz/fuzz_files.h"
#include "report/LogStd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    report_testing::ResetReportState(fuzz::PrivateFolder() + "/");
    // The report's bytes are built as on disk, but kept in memory: a file
    // written and locked per run would make the import's target crawl.
    report_testing::KeepReportInMemory(true);
    return true;
  }();
  (void)initialised;
  CBuffer image;
  ImportWorkbook(fuzz::WriteInput("import", data, size), image);
  return 0;
}
