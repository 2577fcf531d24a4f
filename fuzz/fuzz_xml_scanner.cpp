// Differential: the scanner of sheets and shared strings against expat. The
// same bytes go through both, fed in pieces of the same sizes and suspended
// at the same ends of elements; both must refuse them, or both must give the
// same events (elements with their attributes, and texts), which are the
// same cells whatever the handler. The first byte chooses the piece size
// and the suspensions; the rest is the part.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/xml_events.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using test_support::XmlParserKind;
  if (size == 0) return 0;
  static constexpr std::size_t kPieces[] = {1, 7, 64, 4096, 1 << 20};
  // Expat rescans an unfinished token at each piece: pieces of a few bytes
  // only for inputs where that costs nothing.
  const std::size_t piece = std::max(kPieces[data[0] % 5], size > 4096 ? 4096 : std::size_t{1});
  const int suspendEvery = (data[0] >> 3) % 4;
  const std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto expat = test_support::ParseXmlEvents(XmlParserKind::Expat, xml, piece, suspendEvery);
  const auto scanner =
      test_support::ParseXmlEvents(XmlParserKind::Scanner, xml, piece, suspendEvery);
  if (expat.refused != scanner.refused || (!expat.refused && expat.text != scanner.text)) {
    std::fprintf(stderr, "expat %s:\n%s\nscanner %s:\n%s\n", expat.refused ? "refused" : "read",
                 expat.text.c_str(), scanner.refused ? "refused" : "read", scanner.text.c_str());
    std::abort();
  }
  return 0;
}
