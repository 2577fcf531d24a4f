/*
 * Runs an XML parser of either kind over a string and records what it reports as one text.
 * PieceInput hands the parser at most `piece` bytes per read, so reads end at chosen places.
 * Recorder writes each element start with its attributes and each end, joins adjacent texts into
 * one {text} entry, and can suspend the parser after every N-th end tag. ParseXmlEvents connects
 * the two and turns a workbook::Error into a refused result.
 */
#include "support/xml_events.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "workbook/error.h"
#include "workbook/expat_parser.h"
#include "workbook/sheet_scanner.h"

namespace test_support {
namespace {

class PieceInput : public workbook::XmlInput {
 public:
  PieceInput(std::string_view data, std::size_t piece) : data_(data), piece_(piece) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    // Returns min(size, piece, bytes left): 10 bytes with a piece of 4 are read as 4, 4, 2, then 0
    // at the end; a piece of 0 yields no bytes at all.
    const std::size_t n = std::min({size, piece_, data_.size() - at_});
    std::memcpy(buffer, data_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::string Label() const override { return "part 'test.xml'"; }
  const char* Kind() const override { return "a workbook part"; }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  std::size_t piece_;
};

class Recorder : public workbook::XmlHandler {
 public:
  explicit Recorder(int suspendEvery) : suspendEvery_(suspendEvery) {}
  workbook::XmlParser* parser = nullptr;
  std::string events;

  void StartElement(std::string_view ns, std::string_view local,
                    const workbook::XmlAttributes& attributes) override {
    EndText();
    events.append("<").append(ns).append("|").append(local);
    attributes.ForEach([&](std::string_view ans, std::string_view alocal, const char* value) {
      events.append(" ").append(ans).append("|").append(alocal).append("=[").append(value).append(
          "]");
    });
    events += ">";
  }
  void EndElement(std::string_view ns, std::string_view local) override {
    EndText();
    events.append("</").append(ns).append("|").append(local).append(">");
    // ends_ counts every end tag, so with suspendEvery 3 the 3rd, 6th, 9th end suspends; parser
    // must be set before the first of these, as ParseXmlEvents does.
    if (suspendEvery_ > 0 && ++ends_ % suspendEvery_ == 0) parser->Suspend();
  }
  void Text(std::string_view text) override { text_ += text; }
  // Called before each element event, so a text the parser hands over in several calls comes out
  // as one {…} entry.
  void EndText() {
    if (!text_.empty()) events.append("{").append(text_).append("}");
    text_.clear();
  }

 private:
  int suspendEvery_;
  int ends_ = 0;
  std::string text_;
};

}  // namespace

std::unique_ptr<workbook::XmlParser> MakeXmlParser(XmlParserKind kind, std::string_view xml,
                                                   workbook::XmlHandler& handler, std::size_t piece,
                                                   const workbook::XmlLimits& limits) {
  auto input = std::make_unique<PieceInput>(xml, piece);
  if (kind == XmlParserKind::Expat) {
    return std::make_unique<workbook::ExpatParser>(std::move(input), handler,
                                                   workbook::XmlNames::Prefixed, nullptr, limits);
  }
  // The scanner reads in chunks of the piece size too, so that tokens and
  // texts end what it has read wherever the pieces end.
  return std::make_unique<workbook::SheetScanner>(std::move(input), handler, limits, piece);
}

XmlEvents ParseXmlEvents(XmlParserKind kind, std::string_view xml, std::size_t piece,
                         int suspendEvery, const workbook::XmlLimits& limits) {
  // Declared outside the try so that it outlives the parser, which calls it, and so its events can
  // still be read after a refusal.
  Recorder recorder(suspendEvery);
  XmlEvents result;
  try {
    const auto parser = MakeXmlParser(kind, xml, recorder, piece, limits);
    recorder.parser = parser.get();
    parser->ParseAll();
    recorder.EndText();
    result.text = recorder.events;
  } catch (const workbook::Error& e) {
    result.refused = true;
    result.text = e.what();
  }
  // On a refusal EndText is skipped, so a text still being collected when the error came is not in
  // events.
  result.events = recorder.events;
  return result;
}

}  // namespace test_support
