#pragma once
// What an XML parser of the engine hands its handler, written out as one
// text: elements with their attributes, and texts (adjacent ones joined, as
// every handler collects them). Two parsers that give the same text give
// every handler the same cells. Used by the scanner's tests and its
// differential fuzz target.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/xml_parser.h"

namespace test_support {

enum class XmlParserKind { Expat, Scanner };

struct XmlEvents {
  bool refused = false;
  std::string text;  // the events, or why the part was refused
  // The events, up to the refusal of a refused part: its elements and the
  // texts that an element event ended (a text the refusal cuts may have
  // been split anywhere, so it is left out).
  std::string events;
};

// A parser of the kind over xml with prefixed names, fed `piece` bytes at a
// time, within limits, calling handler.
std::unique_ptr<workbook::XmlParser> MakeXmlParser(XmlParserKind kind, std::string_view xml,
                                                   workbook::XmlHandler& handler,
                                                   std::size_t piece = 4096,
                                                   const workbook::XmlLimits& limits = {});

// Parses xml with prefixed names, fed `piece` bytes at a time, suspending
// at every suspendEvery-th end of an element (0: never), within limits.
XmlEvents ParseXmlEvents(XmlParserKind kind, std::string_view xml, std::size_t piece = 4096,
                         int suspendEvery = 0, const workbook::XmlLimits& limits = {});

}  // namespace test_support
