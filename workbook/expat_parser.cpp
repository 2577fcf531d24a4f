#include "workbook/expat_parser.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "workbook/error.h"

namespace workbook {
namespace {
constexpr char kUriSeparator = ' ';
}  // namespace

ExpatParser::ExpatParser(std::unique_ptr<XmlInput> input, XmlHandler& handler, XmlNames names,
                         const char* encoding, XmlLimits limits)
    : input_(std::move(input)),
      handler_(handler),
      limits_(limits),
      separator_(names == XmlNames::Resolved ? kUriSeparator : ':'),
      parser_(names == XmlNames::Resolved ? XML_ParserCreateNS(encoding, kUriSeparator)
                                          : XML_ParserCreate(encoding)) {
  if (parser_ == nullptr) throw std::bad_alloc();
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &ExpatParser::OnStart, &ExpatParser::OnEnd);
  XML_SetCharacterDataHandler(parser_, &ExpatParser::OnText);
  XML_SetCommentHandler(parser_, &ExpatParser::OnComment);
  XML_SetProcessingInstructionHandler(parser_, &ExpatParser::OnInstruction);
  XML_SetStartDoctypeDeclHandler(parser_, &ExpatParser::OnDoctype);
  XML_SetEntityDeclHandler(parser_, &ExpatParser::OnEntity);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  // What has no handler of its own (white space outside the root, the XML
  // declaration, CDATA's brackets), so that every byte expat takes is seen.
  XML_SetDefaultHandlerExpand(parser_, &ExpatParser::OnOther);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 6)
  // Pump grows its chunks while a token is open; expat's own deferral would
  // hold back tokens that are complete and so count them as unfinished.
  XML_SetReparseDeferralEnabled(parser_, XML_FALSE);
#endif
}

ExpatParser::~ExpatParser() { XML_ParserFree(parser_); }

std::string ExpatParser::Where() const {
  const std::string label = input_->Label();
  return (label.empty() ? "" : label + ", ") + "line " +
         std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
         std::to_string(XML_GetCurrentColumnNumber(parser_) + 1);
}

void ExpatParser::Trap(std::exception_ptr error) {
  // Expat is C: an exception must not unwind through it. It is kept, the
  // parser stopped, and the exception rethrown once expat has returned.
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    Trap(e.kind(), e.what());
    return;
  } catch (...) {
  }
  if (!pending_) pending_ = error;
  XML_StopParser(parser_, XML_FALSE);
}

void ExpatParser::Trap(Error::Kind kind, const std::string& why) {
  if (!pending_) pending_ = std::make_exception_ptr(Error(kind, why + " (" + Where() + ")"));
  XML_StopParser(parser_, XML_FALSE);
}

bool ExpatParser::ParseOn() {
  if (done_) return false;
  XML_Status status;
  if (suspended_) {
    suspended_ = false;
    status = XML_ResumeParser(parser_);
  } else {
    // Inflate straight into expat's own buffer: nothing is copied, and a
    // suspended parse resumes in place. While a token stays unfinished the
    // chunk grows with it, so expat's rescans of it add up to twice its size.
    const std::uint64_t unfinished = fed_ - lastEnd_;
    const std::size_t toCap =
        unfinished < limits_.token ? limits_.token + 1 - static_cast<std::size_t>(unfinished) : 1;
    const std::size_t chunk =
        std::max<std::size_t>(kChunk, std::min<std::uint64_t>(unfinished, toCap));
    // Room for the bytes the UTF-16 guard held back from the last chunk.
    auto* buffer = static_cast<char*>(XML_GetBuffer(parser_, static_cast<int>(chunk + 3)));
    if (buffer == nullptr) throw std::bad_alloc();
    const std::size_t held = utf16_.TakeHeld(buffer);
    std::size_t read = input_->Read(buffer + held, chunk);
    if (!started_) {  // the first two bytes tell UTF-16
      started_ = true;
      for (std::size_t more = read; read < 2 && more > 0; read += more)
        more = input_->Read(buffer + read, chunk - read);
      utf16_.Detect(buffer, read);
    }
    lastFed_ = read == 0;
    const std::size_t n = utf16_.Check(buffer, held + read, lastFed_);
    fed_ += n;
    status = XML_ParseBuffer(parser_, static_cast<int>(n), lastFed_ ? XML_TRUE : XML_FALSE);
    // What expat has not reported yet is one token still open, with some
    // text before it that expat holds back until it sees what follows (a
    // "]]", a CR; more where expat defers a parse): refused once it runs a
    // chunk past the limit, which bounds it; a token that ends is judged
    // exactly by Took. White space that runs to the end ends there.
    if (!pending_ && status == XML_STATUS_OK) {
      if (fed_ - lastEnd_ > limits_.token + kChunk)
        throw Error(Error::Kind::TooLarge, TokenTooLong(limits_) + " (" + Where() + ")");
      if (lastFed_ && spaceRun_ > limits_.token && spaceEnd_ == fed_)
        throw Error(Error::Kind::TooLarge, SpaceTooLong(limits_) + " (" + Where() + ")");
    }
  }
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
  if (status == XML_STATUS_SUSPENDED) {
    suspended_ = true;
    return true;
  }
  if (status != XML_STATUS_OK) {
    throw Error(Error::Kind::Damaged, std::string("the XML is not well-formed: ") +
                                          XML_ErrorString(XML_GetErrorCode(parser_)) + " (" +
                                          Where() + ")");
  }
  if (lastFed_) done_ = true;
  return !done_;
}

bool ExpatParser::Took(bool token) {
  const auto at = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_));
  const auto count = static_cast<std::uint64_t>(XML_GetCurrentByteCount(parser_));
  lastEnd_ = at + count;
  // White space outside the root that ran on is refused where it ends.
  if (spaceRun_ > limits_.token && at == spaceEnd_) {
    Trap(Error::Kind::TooLarge, SpaceTooLong(limits_));
    return false;
  }
  if (!token || count <= limits_.token) return true;
  Trap(Error::Kind::TooLarge, TokenTooLong(limits_));
  return false;
}

void ExpatParser::OnStart(void* self, const XML_Char* name, const XML_Char** atts) {
  auto* s = static_cast<ExpatParser*>(self);
  if (s->pending_ || !s->Took(true)) return;
  if (++s->depth_ > s->limits_.depth) {
    s->Trap(Error::Kind::Damaged, TooDeep(s->limits_));
    return;
  }
  std::string_view ns, local;
  SplitXmlName(name, s->separator_, ns, local);
  try {
    s->handler_.StartElement(ns, local, XmlAttributes(atts, s->separator_));
  } catch (...) {
    s->Trap(std::current_exception());
  }
}

void ExpatParser::OnEnd(void* self, const XML_Char* name) {
  auto* s = static_cast<ExpatParser*>(self);
  // Once a token is refused (its start, say, too deep or too long), expat
  // may still end its element: nothing more reaches the handler.
  if (s->pending_ || !s->Took(true)) return;
  --s->depth_;
  std::string_view ns, local;
  SplitXmlName(name, s->separator_, ns, local);
  try {
    s->handler_.EndElement(ns, local);
  } catch (...) {
    s->Trap(std::current_exception());
  }
}

void ExpatParser::OnText(void* self, const XML_Char* text, int length) {
  auto* s = static_cast<ExpatParser*>(self);
  // A text event of more bytes than the limit that gives one character is
  // a reference ("&#0...065;"): a token.
  if (s->pending_ || !s->Took(length <= 4)) return;
  try {
    s->handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
  } catch (...) {
    s->Trap(std::current_exception());
  }
}

// Comments and instructions are skipped; that they end is what counts.
void ExpatParser::OnComment(void* self, const XML_Char*) {
  static_cast<ExpatParser*>(self)->Took(true);
}

void ExpatParser::OnInstruction(void* self, const XML_Char*, const XML_Char*) {
  static_cast<ExpatParser*>(self)->Took(true);
}

// White space outside the root is one token while it runs, in however many
// pieces expat gives it; anything else (the declaration, CDATA's brackets)
// is a token of its own.
void ExpatParser::OnOther(void* self, const XML_Char* text, int length) {
  auto* s = static_cast<ExpatParser*>(self);
  const std::string_view bytes(text, static_cast<std::size_t>(length));
  if (bytes.find_first_not_of(" \t\r\n") != std::string_view::npos || s->depth_ > 0) {
    s->Took(true);
    return;
  }
  const auto at = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(s->parser_));
  const auto count = static_cast<std::uint64_t>(XML_GetCurrentByteCount(s->parser_));
  s->spaceRun_ = (at == s->spaceEnd_ ? s->spaceRun_ : 0) + count;
  s->spaceEnd_ = s->lastEnd_ = at + count;
}

void ExpatParser::OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* s = static_cast<ExpatParser*>(self);
  s->Trap(Error::Kind::Damaged, DoctypeNotAllowed(s->input_->Kind()));
}

void ExpatParser::OnEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                           const XML_Char*, const XML_Char*, const XML_Char*) {
  auto* s = static_cast<ExpatParser*>(self);
  s->Trap(Error::Kind::Damaged,
          std::string("an entity declaration is not allowed in ") + s->input_->Kind());
}

}  // namespace workbook
