#pragma once
// The XML scanner of the large parts of a workbook: sheets and shared
// strings. It gives the handler the events ExpatParser gives with prefixed
// names (the same elements, attributes and texts), at a fraction of expat's
// cost, and accepts and refuses what expat does; a differential fuzz target
// holds the two to that. Refused: a document type declaration (so entities
// other than the five predefined ones are undefined), malformed or
// unbalanced tags, duplicate attributes, characters XML does not allow, bad
// UTF-8, character references to no XML character, and what passes the
// limits both parsers share (XmlLimits). A part in another encoding than
// UTF-8, or whose XML declaration is not of the plain form Excel writes, is
// handed to expat whole.
//
// It is split as expat is: XmlTokenizer finds and judges the tokens; the
// scanner owns the bytes read, where they stand, the open elements, the
// limits, the places errors are told at, decoding, and the handler.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/expat_parser.h"
#include "workbook/xml_position.h"
#include "workbook/xml_tokenizer.h"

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

  bool ParseOn() override;
  void Suspend() override;
  std::string Where() const override;
  int Line() const override;

 private:
  void Start();
  bool ReadMore();
  void ScanTokens();
  void StartElement(const char* tag, const XmlToken& token);
  void EndElement(const char* p, const XmlToken& token);
  void AddText(const char* p, const XmlToken& token);
  void AddDecodedText(const char* p, const XmlToken& token);
  void FlushText();
  void EndSpace(const char* at);
  void AtEnd(const char* at);
  template <typename Call>
  void Deliver(std::size_t at, Call&& call);
  void CheckTokenSize(const char* token, const char* end);
  [[noreturn]] void RefuseToken(const char* token);
  [[noreturn]] void Refuse(const char* at, const std::string& why);
  [[noreturn]] void NotWellFormed(const char* at, XML_Error error);
  std::size_t Offset(const char* p) const { return static_cast<std::size_t>(p - buffer_.get()); }

  std::unique_ptr<XmlInput> input_;
  XmlHandler& handler_;
  XmlLimits limits_;
  std::size_t chunk_;
  std::unique_ptr<ExpatParser> expat_;  // for a part the scanner leaves to expat
  XmlTokenizer tokenizer_;

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;  // the next byte to scan
  std::size_t end_ = 0;  // the end of the bytes read
  XmlPosition PositionAt(std::size_t offset) const;
  // Counts positions up to offset while the bytes there are as read.
  void CountTo(std::size_t offset);
  XmlPosition counted_;      // of buffer_[mark_]
  std::size_t mark_ = 0;     // bytes before it may have been changed in place
  XmlPosition tagPosition_;  // of a start tag changed in place, for its errors
  std::size_t errorAt_ = 0;  // where Where() points
  bool started_ = false;
  bool eof_ = false;
  bool done_ = false;
  bool suspended_ = false;

  XmlContext context_ = XmlContext::Prolog;
  std::size_t spaceRun_ = 0;       // white space outside the root read so far
  std::vector<std::string> open_;  // names of the open elements; depth_ of them in use
  std::size_t depth_ = 0;
  // The text read since the last markup, for the handler at the next: in
  // the bytes read while it is one plain piece, else decoded into decoded_.
  std::size_t textAt_ = 0;
  std::string_view text_;
  std::string decoded_;
  std::vector<const char*> attributes_;
};

}  // namespace workbook
