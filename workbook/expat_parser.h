#pragma once
// A hardened streaming XML parser (expat) over one ZIP member or file. Element and
// attribute names reach the handler as local names with their namespace
// URI. A document type declaration is refused outright (so no entity is ever
// declared or expanded, and nothing external is loaded), nesting is capped,
// no single token (a tag with its names and attribute values, a comment, a
// processing instruction, reference) may run past XmlLimits' token, and every failure names
// the part, line and column.
#include <expat.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/error.h"
#include "workbook/utf16_guard.h"
#include "workbook/xml_parser.h"

namespace workbook {

// How element and attribute names reach the handler: with their namespace
// URI resolved (ns is the URI), or as written (ns is the prefix, if any),
// which is cheaper for the large parts whose names need no namespace.
enum class XmlNames { Resolved, Prefixed };

class ExpatParser : public XmlParser {
 public:
  // Bytes inflated and parsed at a time. Small: a caller that wants one row
  // inflates little more, and the rows a chunk completes wait in memory.
  static constexpr std::size_t kChunk = 4 * 1024;

  // encoding, when given, is the document's whatever its declaration says
  // ("UTF-16" for a text with a UTF-16 byte order mark).
  ExpatParser(std::unique_ptr<XmlInput> input, XmlHandler& handler,
              XmlNames names = XmlNames::Resolved, const char* encoding = nullptr,
              XmlLimits limits = {});
  ~ExpatParser();
  ExpatParser(const ExpatParser&) = delete;
  ExpatParser& operator=(const ExpatParser&) = delete;

  bool ParseOn() override;
  void Suspend() override { XML_StopParser(parser_, XML_TRUE); }
  std::string Where() const override;
  int Line() const override { return static_cast<int>(XML_GetCurrentLineNumber(parser_)); }

 private:
  void Trap(std::exception_ptr error);
  void Trap(Error::Kind kind, const std::string& why);
  // Notes where the event expat reports ends; a token (anything but text)
  // longer than the limit is refused there. False when refused.
  bool Took(bool token);
  static void OnStart(void* self, const XML_Char* name, const XML_Char** atts);
  static void OnEnd(void* self, const XML_Char* name);
  static void OnText(void* self, const XML_Char* text, int length);
  static void OnComment(void* self, const XML_Char*);
  static void OnInstruction(void* self, const XML_Char*, const XML_Char*);
  static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int);
  static void OnEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*);
  static void OnOther(void* self, const XML_Char* text, int length);

  std::unique_ptr<XmlInput> input_;
  XmlHandler& handler_;
  XmlLimits limits_;
  char separator_;
  XML_Parser parser_;
  std::size_t depth_ = 0;
  std::uint64_t fed_ = 0;       // bytes given to expat
  std::uint64_t lastEnd_ = 0;   // where the last event expat reported ends
  std::uint64_t spaceRun_ = 0;  // white space outside the root, up to spaceEnd_
  std::uint64_t spaceEnd_ = 0;
  bool done_ = false;
  bool suspended_ = false;
  bool lastFed_ = false;
  bool started_ = false;
  Utf16Guard utf16_;
  std::exception_ptr pending_;
};

}  // namespace workbook
