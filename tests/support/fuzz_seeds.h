#pragma once
// Fixtures that show how real files are built also seed the fuzz target
// that reads whole workbooks: with ZEMBRA_UPDATE_SEEDS=1 a test copies its
// fixture into fuzz/corpus/fuzz_workbook; otherwise nothing happens.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

inline void KeepAsFuzzSeed(const std::filesystem::path& fixture, const std::string& name) {
  if (std::getenv("ZEMBRA_UPDATE_SEEDS") == nullptr) return;
  std::filesystem::copy_file(fixture,
                             std::filesystem::path(ZEMBRA_FUZZ_CORPUS) / "fuzz_workbook" / name,
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace test_support
