#pragma once
// The XML scanner of the large parts of a workbook: sheets and shared
// strings. It gives the handler the events ExpatParser gives with prefixed
// names (the same elements, attributes and texts), at a fraction of expat's
// cost, and accepts and refuses what expat does; a differential fuzz target
// holds the two to that. Refused: a document type declaration (so entities
// other than the five predefined ones are undefined), malformed or
// unbalanced tags, duplicate attributes, characters XML does not allow, bad
// UTF-8, character references to no XML character, and what passes the
// limits both parsers share (XmlLimits). A name outside ASCII is
// judged by the tables of name characters expat judges by. A part in another encoding than UTF-8,
// or whose XML declaration is not of the plain form Excel writes, is handed to expat whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/expat_parser.h"

namespace workbook {

class SheetScanner : public XmlParser {
 public:
  // Bytes read at a time; a token that runs on grows the buffer.
  static constexpr std::size_t kChunk = 16 * 1024;

  // A smaller chunk (tests and fuzzing) makes every token and text end of
  // what is read somewhere, as large parts do.
  SheetScanner(std::unique_ptr<XmlInput> input, XmlHandler& handler, XmlLimits limits = {},
               std::size_t chunk = kChunk);
  ~SheetScanner() override;
  SheetScanner(const SheetScanner&) = delete;
  SheetScanner& operator=(const SheetScanner&) = delete;

  bool Pump() override;
  void Suspend() override;
  std::string Where() const override;
  int Line() const override;

 private:
  enum class Place { Prolog, Content, Epilog };
  // A fault expat finds in a value only once the tag is whole: told then,
  // attribute by attribute.
  struct Fault {
    const char* at = nullptr;
    XML_Error error = XML_ERROR_NONE;
  };
  // Where a tag's attribute stands, from the tag's '<'.
  struct AttributeSpan {
    std::size_t name, nameEnd, value, valueEnd;
    bool plain;   // nothing in the value to decode
    Fault fault;  // the first reference the value cannot hold
    std::string_view Name(const char* tag) const { return {tag + name, nameEnd - name}; }
  };

  void Start();
  bool ReadMore();
  void CheckTokenSize(const char* token, const char* end);
  [[noreturn]] void RefuseToken(const char* token);
  void ScanTokens();
  void AtEnd();
  const char* ScanMarkup(const char* p, const char* end);
  const char* ScanContentBang(const char* p, const char* end);
  const char* ScanDeclaration(const char* p, const char* end);
  const char* ScanText(const char* p, const char* end);
  const char* ScanStartTag(const char* p, const char* end);
  const char* FindStartTagEnd(const char* tag, const char* end, const char* nameEnd, bool& empty,
                              bool& plain);
  void CheckValue(const char* tag, const char* v, const char* close, Fault& fault);
  void CheckAttributes(const char* tag);
  const AttributeSpan* SecondOfANameAmongMany(const char* tag);
  void PrepareAttributes(char* tag);
  const char* ScanEndTag(const char* p, const char* end);
  const char* ScanComment(const char* p, const char* end);
  const char* ScanInstruction(const char* p, const char* end);
  const char* ScanCdataText(const char* p, const char* end);
  const char* TextCut(const char* p, const char* end);
  const char* ScanSpace(const char* p, const char* stop, bool ended);
  void EndSpace(const char* at);
  const char* ScanName(const char* p, const char* end);
  const char* ScanNameBeyondAscii(const char* p, const char* end);
  void DecodeText(const char* p, const char* end, std::string& out);
  void DecodeValueInPlace(char* v, char* close);
  const char* DecodeReference(const char* p, const char* end, std::string& out,
                              const char* tag = nullptr, Fault* deferred = nullptr);
  void CheckCharacters(const char* p, const char* end);
  void Emit(std::string_view text);
  [[noreturn]] void Refuse(const char* at, const std::string& why);
  [[noreturn]] void NotWellFormed(const char* at, XML_Error error);
  [[noreturn]] void FromHandler(const std::exception_ptr& error);

  std::unique_ptr<XmlInput> input_;
  XmlHandler& handler_;
  XmlLimits limits_;
  std::size_t chunk_;
  std::unique_ptr<ExpatParser> expat_;  // for a part the scanner leaves to expat

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;  // the next byte to scan
  std::size_t end_ = 0;  // the end of the bytes read
  // A place as expat counts it: CR, LF and CR LF each end a line, and a
  // column counts characters, not bytes.
  struct Position {
    std::uint64_t line = 1, column = 0;
    bool afterCr = false;  // a CR ended the bytes counted: an LF next is its
    void Pass(const char* p, const char* end);
  };
  Position PositionAt(std::size_t offset) const;
  // Counts positions up to offset while the bytes there are as read.
  void CountTo(std::size_t offset);
  Position counted_;         // of buffer_[mark_]
  std::size_t mark_ = 0;     // bytes before it may have been changed in place
  Position tagPosition_;     // of a start tag changed in place, for its errors
  std::size_t errorAt_ = 0;  // where Where() points
  bool started_ = false;
  bool eof_ = false;
  bool done_ = false;
  bool suspended_ = false;

  Place place_ = Place::Prolog;
  bool inCdata_ = false;           // inside a CDATA section's text
  std::size_t spaceRun_ = 0;       // white space outside the root read so far
  std::vector<std::string> open_;  // names of the open elements; depth_ of them in use
  std::size_t depth_ = 0;
  std::string text_;  // a text with references or line ends decoded
  std::vector<AttributeSpan> spans_;
  std::vector<const char*> attributes_;
  std::vector<const AttributeSpan*> sorted_;  // of a tag's many attributes, by name
};

}  // namespace workbook
