#pragma once
// Channel workbooks damaged or made hostile where choosing the tables reads
// them (the header row, the shared strings, the container), one per class of
// fault, named after it. The import must fail on each and say why; each is
// also a seed of the import's fuzz target (fuzz/corpus/fuzz_import).
#include <string>
#include <vector>

namespace test_support {

struct HostileWorkbook {
  std::string name;      // file name, its extension telling the format
  std::string bytes;     // the file
  std::string mentions;  // what the error must say
};

std::vector<HostileWorkbook> HostileWorkbooks();

// A channel workbook whose only sheet has the four columns and one good
// satellite and TP, with `before` bytes of white space ahead of its header:
// it is damaged only for a cap on inflated bytes below that.
std::string WorkbookInflatingBeforeItsHeader(std::size_t before);

}  // namespace test_support
