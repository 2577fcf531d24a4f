// Differential: the scanner of sheets and shared strings against expat. The
// same bytes go through both, fed in pieces of the same sizes and suspended
// at the same ends of elements; both must give the same events (elements
// with their attributes, and texts), which are the same cells whatever the
// handler, and either read the part or refuse it for the same reason at the
// same place (line and column), having given the same events before. The first byte chooses the
// piece size, the suspensions and whether the limits are scaled down so that inputs reach them; the
// rest is the part.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/xml_events.h"
#include "workbook/expat_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using test_support::XmlParserKind;
  if (size == 0) return 0;
  static constexpr std::size_t kPieces[] = {1, 7, 64, 4096, 1 << 20};
  // Expat rescans an unfinished token at each piece: pieces of a few bytes
  // only for inputs where that costs nothing.
  const std::size_t piece = std::max(kPieces[data[0] % 5], size > 4096 ? 4096 : std::size_t{1});
  const int suspendEvery = (data[0] >> 3) % 4;
  const workbook::XmlLimits limits =
      data[0] & 0x20 ? workbook::XmlLimits{64, 8} : workbook::XmlLimits{};
  const std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto expat =
      test_support::ParseXmlEvents(XmlParserKind::Expat, xml, piece, suspendEvery, limits);
  const auto scanner =
      test_support::ParseXmlEvents(XmlParserKind::Scanner, xml, piece, suspendEvery, limits);
  // A refusal must give the same reason, but where expat words a fault its
  // own way, and there both must still refuse:
  // - outside the root, where its prolog's grammar says "syntax error",
  //   "junk" or "illegal parameter entity reference" by the tokens it reads
  //   there, and the other side names a token's fault;
  // - a document type declaration, which it reads token by token, and the
  //   scanner refuses whole;
  // - a character the part's end cuts, which expat alone calls partial;
  // - a scaled-down limit, which expat can judge only once an event ends
  //   (of a token it has not yet read whole, a chunk past it), where the
  //   scanner judges what it has read: a fault inside and the end of the
  //   part compete.
  const auto reason = [](const std::string& why) { return why.substr(0, why.rfind(" (")); };
  const auto says = [](const test_support::XmlEvents& side, const char* words) {
    return side.text.find(words) != std::string::npos;
  };
  const auto said = [&](const char* words) { return says(expat, words) || says(scanner, words); };
  // the words of a fault outside the root, one of them its grammar's own
  const auto grammarWords = [&](const test_support::XmlEvents& side) {
    return says(side, "syntax error") || says(side, "junk after document element") ||
           says(side, "illegal parameter entity reference");
  };
  const auto tokenWords = [&](const test_support::XmlEvents& side) {
    return grammarWords(side) || says(side, "invalid token") || says(side, "unclosed token") ||
           says(side, "partial character");
  };
  const bool scaled = (data[0] & 0x20) != 0;
  const bool ownWords = ((grammarWords(expat) || grammarWords(scanner)) && tokenWords(expat) &&
                         tokenWords(scanner)) ||
                        said("a document type declaration (DTD)") ||
                        (says(expat, "partial character") &&
                         (says(scanner, "invalid token") || says(scanner, "unclosed token"))) ||
                        (scaled && said("runs on for more than"));
  const bool sameReason = reason(expat.text) == reason(scanner.text);
  // The same reason must point to the same place ("... (part 'test.xml',
  // line 3, column 7)"), but where expat slips.
  // A CR LF outside the root that falls across two of expat's feeds (at
  // most ExpatParser::kChunk bytes each) is two line ends to expat (its own
  // slip), one to the scanner, as XML counts.
  bool placeDiffers = false;
  const std::size_t feed = std::min(piece, workbook::ExpatParser::kChunk);
  for (std::size_t i = feed - 1; i + 1 < xml.size() && !placeDiffers; i += feed)
    placeDiffers = xml[i] == '\r' && xml[i + 1] == '\n';
  // A token of a document type declaration that runs past a limit: where
  // is expat's to tell, as it reads one token by token.
  if (xml.find("<!DOCTYPE") != std::string_view::npos && said("runs on for more than"))
    placeDiffers = true;
  // Up to a refusal both give the handler the same elements (a text the
  // refusal cuts may be split anywhere, and is left out).
  if (expat.refused != scanner.refused || expat.events != scanner.events ||
      (!expat.refused && expat.text != scanner.text) ||
      (expat.refused && !sameReason && !ownWords) ||
      (expat.refused && sameReason && !placeDiffers && expat.text != scanner.text)) {
    std::fprintf(stderr, "expat %s:\n%s\n%s\nscanner %s:\n%s\n%s\n",
                 expat.refused ? "refused" : "read", expat.text.c_str(), expat.events.c_str(),
                 scanner.refused ? "refused" : "read", scanner.text.c_str(),
                 scanner.events.c_str());
    std::abort();
  }
  return 0;
}
