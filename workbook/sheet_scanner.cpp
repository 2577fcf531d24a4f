#include "workbook/sheet_scanner.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "os/std_compat.h"
#include "workbook/error.h"
#include "workbook/text_util.h"

namespace workbook {
namespace {

// The bytes a part began with, then the rest of it: what expat is handed
// when the scanner leaves a part to it.
class ReplayInput : public XmlInput {
 public:
  ReplayInput(std::string head, std::unique_ptr<XmlInput> rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (at_ < head_.size()) {
      const std::size_t n = std::min(size, head_.size() - at_);
      std::memcpy(buffer, head_.data() + at_, n);
      at_ += n;
      return n;
    }
    return rest_->Read(buffer, size);
  }
  std::string Label() const override { return rest_->Label(); }
  const char* Kind() const override { return rest_->Kind(); }

 private:
  std::string head_;
  std::size_t at_ = 0;
  std::unique_ptr<XmlInput> rest_;
};

// Writes the bytes of [p, end), which the tokenizer has passed, to out as
// XML reads them, and returns where what it wrote ends. Nothing read is
// longer than written, so out may be p. A CR LF and a CR are each a line
// feed; in an attribute value (inValue) each of them and each other white
// space character is a space, and references are resolved.
char* Decode(const char* p, const char* end, char* out, bool inValue) {
  while (p < end) {
    const char c = *p;
    if (c == '\r') {
      *out++ = inValue ? ' ' : '\n';
      p += end - p >= 2 && p[1] == '\n' ? 2 : 1;
    } else if (inValue && (c == '\t' || c == '\n')) {
      *out++ = ' ';
      ++p;
    } else if (inValue && c == '&') {
      char32_t character;
      p = ReadXmlReference(p, end, character);
      out = WriteUtf8(character, out);
    } else {
      *out++ = *p++;
    }
  }
  return out;
}

}  // namespace

SheetScanner::SheetScanner(std::unique_ptr<XmlInput> input, XmlHandler& handler, XmlLimits limits,
                           std::size_t chunk)
    : input_(std::move(input)),
      handler_(handler),
      limits_(limits),
      chunk_(std::max<std::size_t>(chunk, 1)) {}

SheetScanner::~SheetScanner() = default;

void SheetScanner::Suspend() {
  if (expat_) {
    expat_->Suspend();
  } else {
    suspended_ = true;
  }
}

XmlPosition SheetScanner::PositionAt(std::size_t offset) const {
  XmlPosition at = counted_;
  if (offset > mark_) at.Pass(buffer_.get() + mark_, buffer_.get() + std::min(offset, end_));
  return at;
}

void SheetScanner::CountTo(std::size_t offset) {
  counted_ = PositionAt(offset);
  mark_ = offset;
}

std::string SheetScanner::Where() const {
  if (expat_) return expat_->Where();
  const XmlPosition at = errorAt_ < mark_ ? tagPosition_ : PositionAt(errorAt_);
  const std::string label = input_->Label();
  return (label.empty() ? "" : label + ", ") + "line " + std::to_string(at.line) + ", column " +
         std::to_string(at.column + 1);
}

int SheetScanner::Line() const {
  if (expat_) return expat_->Line();
  return static_cast<int>((errorAt_ < mark_ ? tagPosition_ : PositionAt(errorAt_)).line);
}

void SheetScanner::Refuse(const char* at, const std::string& why) {
  errorAt_ = Offset(at);
  throw Error(Error::Kind::Damaged, why + " (" + Where() + ")");
}

// In expat's words, from expat's own table, as ExpatParser says them.
void SheetScanner::NotWellFormed(const char* at, XML_Error error) {
  Refuse(at, std::string("the XML is not well-formed: ") + XML_ErrorString(error));
}

// Every call of the handler: an error of the engine's it throws is told
// with the place of the token it was given, as ExpatParser tells it.
template <typename Call>
void SheetScanner::Deliver(std::size_t at, Call&& call) {
  errorAt_ = at;
  try {
    call();
  } catch (const Error& e) {
    throw Error(e.kind(), std::string(e.what()) + " (" + Where() + ")");
  }
}

// A token (a tag, comment, instruction or reference) runs on past the
// limit: refused where it begins. A text is no token: it may be any length.
inline void SheetScanner::CheckTokenSize(const char* token, const char* end) {
  if (static_cast<std::size_t>(end - token) > limits_.token) RefuseToken(token);
}

// Out of line, so that the check every token passes stays small.
void SheetScanner::RefuseToken(const char* token) {
  errorAt_ = Offset(token);
  throw Error(Error::Kind::TooLarge, TokenTooLong(limits_) + " (" + Where() + ")");
}

bool SheetScanner::ReadMore() {
  const std::size_t unfinished = end_ - pos_;
  if (unfinished > 0 && started_)
    CheckTokenSize(buffer_.get() + pos_, buffer_.get() + end_);  // or a tail
  // Unfinished tokens are read on in doubling chunks: linear time for any length.
  const std::size_t chunk = std::max(chunk_, unfinished);
  // The place of the bytes kept, for Where().
  if (pos_ > 0) CountTo(pos_);
  if (unfinished + chunk > capacity_) {
    auto larger = compat::make_unique_for_overwrite<char[]>(unfinished + chunk);
    if (unfinished > 0) std::memcpy(larger.get(), buffer_.get() + pos_, unfinished);
    buffer_ = std::move(larger);
    capacity_ = unfinished + chunk;
  } else if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, unfinished);
  }
  errorAt_ = errorAt_ >= pos_ ? errorAt_ - pos_ : 0;
  mark_ = 0;
  pos_ = 0;
  end_ = unfinished;
  // The chunk is filled whole (an input may give less at a time), so an
  // unfinished token is scanned again only once its bytes have doubled.
  const std::size_t before = end_;
  while (end_ < capacity_) {
    const std::size_t n = input_->Read(buffer_.get() + end_, capacity_ - end_);
    if (n == 0) {
      eof_ = true;
      break;
    }
    end_ += n;
  }
  return end_ > before;
}

// Reads the start of the part: a UTF-8 part the scanner reads itself, with
// or without a byte order mark and a plain declaration; any other is handed
// to expat, from its first byte.
void SheetScanner::Start() {
  // The head is no token yet: what it holds is judged once it is scanned.
  while (!eof_ && end_ < 256 && ReadMore()) {
  }
  started_ = true;
  const char* begin = buffer_.get();
  const char* end = begin + end_;
  const char* p = begin;
  if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  const bool otherEncoding = (end - p >= 1 && (p[0] == '\0' || p[0] == '\xFE' || p[0] == '\xFF')) ||
                             (end - p >= 2 && p[1] == '\0');
  const char* declarationEnd = otherEncoding ? nullptr : PlainXmlDeclarationEnd(p, end);
  if (declarationEnd == nullptr) {
    std::string head(begin, end_);
    expat_ = std::make_unique<ExpatParser>(
        std::make_unique<ReplayInput>(std::move(head), std::move(input_)), handler_,
        XmlNames::Prefixed, nullptr, limits_);
    return;
  }
  CheckTokenSize(p, declarationEnd);  // the declaration is a token, as for expat
  pos_ = Offset(declarationEnd);
}

bool SheetScanner::ParseOn() {
  if (!started_) Start();
  if (expat_) return expat_->Pump();
  if (done_) return false;
  suspended_ = false;
  ScanTokens();
  if (suspended_) return true;
  if (!ReadMore() && !suspended_) {
    ScanTokens();
    if (!suspended_) AtEnd(buffer_.get() + pos_);
  }
  return !done_;
}

// Takes every token the bytes read hold, up to a suspension. A token they
// end inside waits for more, unless the part ends there too: then it is
// what the tokenizer says it is at the end.
void SheetScanner::ScanTokens() {
  const char* end = buffer_.get() + end_;
  while (pos_ < end_ && !suspended_) {
    const char* p = buffer_.get() + pos_;
    XmlToken token = tokenizer_.Next(p, end, context_);
    // A run of white space outside the root ends at the markup after it,
    // judged once that begins, whatever it turns out to be.
    if (spaceRun_ > 0 && *p == '<') EndSpace(p);
    if (token.kind == XmlTokenKind::Partial) {
      if (!eof_) break;
      token = token.AtPartEnd(end);
    }
    if (!text_.empty() && token.kind != XmlTokenKind::Data &&
        token.kind != XmlTokenKind::Reference && token.kind != XmlTokenKind::CdataData) {
      FlushText();  // before what follows the text, which a suspension holds back
      if (suspended_) break;
    }
    pos_ = Offset(token.end);
    switch (token.kind) {
      case XmlTokenKind::Reference:
        CheckTokenSize(p, token.end);
        [[fallthrough]];
      case XmlTokenKind::Data:
      case XmlTokenKind::CdataData:
        AddText(p, token);
        break;
      case XmlTokenKind::StartTag:
      case XmlTokenKind::EmptyElement:
        CheckTokenSize(p, token.end);
        StartElement(p, token);
        break;
      case XmlTokenKind::EndTag:
        EndElement(p, token);  // its size is judged once its name is matched, as expat does
        break;
      case XmlTokenKind::CdataStart:
        CheckTokenSize(p, token.end);
        context_ = XmlContext::Cdata;
        break;
      case XmlTokenKind::CdataEnd:
        context_ = XmlContext::Content;
        break;
      case XmlTokenKind::Comment:
      case XmlTokenKind::Instruction:
        CheckTokenSize(p, token.end);
        break;
      case XmlTokenKind::Space:
        spaceRun_ += static_cast<std::size_t>(token.end - p);
        break;
      case XmlTokenKind::TrailingCr:
        AtEnd(p);
        break;
      case XmlTokenKind::Doctype:
        Refuse(token.at, DoctypeNotAllowed(input_->Kind()));
      case XmlTokenKind::Invalid:
      case XmlTokenKind::Partial:
        NotWellFormed(token.at, token.error);
    }
  }
  FlushText();
  errorAt_ = pos_;
}

// The depth is judged before the handler hears of the element.
void SheetScanner::StartElement(const char* tag, const XmlToken& token) {
  context_ = XmlContext::Content;
  if (depth_ >= limits_.depth) Refuse(tag, TooDeep(limits_));
  // Preparing the attributes changes the tag's bytes: where it may hold a
  // line end (white space other than spaces) or a value to decode, its
  // place and the place after it are counted first, from the bytes as read.
  if (!token.plain) {
    tagPosition_ = PositionAt(Offset(tag));
    CountTo(Offset(token.end));
  }
  // Each name and value ends with '\0' where it stands, decoded where it
  // needs it, for the handler.
  char* bytes = buffer_.get() + Offset(tag);
  attributes_.clear();
  for (const XmlAttributeSpan& span : tokenizer_.Attributes()) {
    bytes[span.nameEnd] = '\0';
    if (span.plain) {
      bytes[span.valueEnd] = '\0';  // the closing quote
    } else {
      *Decode(bytes + span.value, bytes + span.valueEnd, bytes + span.value, true) = '\0';
    }
    attributes_.push_back(bytes + span.name);
    attributes_.push_back(bytes + span.value);
  }
  attributes_.push_back(nullptr);
  const std::string_view name(tag + 1, static_cast<std::size_t>(token.at - tag - 1));
  if (depth_ == open_.size()) open_.emplace_back();
  if (open_[depth_] != name) open_[depth_].assign(name);  // mostly the same name again
  ++depth_;
  std::string_view ns, local;
  SplitXmlName(name, ':', ns, local);
  Deliver(Offset(tag),
          [&] { handler_.StartElement(ns, local, XmlAttributes(attributes_.data(), ':')); });
  if (token.kind == XmlTokenKind::EmptyElement) {
    --depth_;
    // the end of an empty element is told after it, as expat
    Deliver(Offset(token.end), [&] { handler_.EndElement(ns, local); });
  }
  if (depth_ == 0) context_ = XmlContext::Epilog;
}

// Tags are matched, and the size judged, before the handler hears of it.
void SheetScanner::EndElement(const char* p, const XmlToken& token) {
  const std::string_view name(p + 2, static_cast<std::size_t>(token.at - p - 2));
  if (depth_ == 0 || open_[depth_ - 1] != name) NotWellFormed(p + 2, XML_ERROR_TAG_MISMATCH);
  CheckTokenSize(p, token.end);
  --depth_;
  std::string_view ns, local;
  SplitXmlName(name, ':', ns, local);
  Deliver(Offset(p), [&] { handler_.EndElement(ns, local); });
  if (depth_ == 0) context_ = XmlContext::Epilog;
}

// The pieces of a text between two markups (its characters and
// references) reach the handler together, at the markup or the end of what
// is read; so do those of a CDATA section.
void SheetScanner::AddText(const char* p, const XmlToken& token) {
  if (text_.empty()) {
    textAt_ = Offset(p);
    // Most texts are one piece with nothing to decode: given as read.
    if (token.plain && token.kind != XmlTokenKind::Reference) {
      text_ = std::string_view(p, static_cast<std::size_t>(token.end - p));
      return;
    }
  }
  AddDecodedText(p, token);
}

void SheetScanner::AddDecodedText(const char* p, const XmlToken& token) {
  if (text_.data() != decoded_.data()) decoded_.assign(text_);  // a piece as read, or none
  if (token.kind == XmlTokenKind::Reference) {
    AppendUtf8(decoded_, token.character);
  } else {
    const std::size_t at = decoded_.size();
    decoded_.resize(at + static_cast<std::size_t>(token.end - p));
    const char* end = Decode(p, token.end, decoded_.data() + at, false);
    decoded_.resize(static_cast<std::size_t>(end - decoded_.data()));
  }
  text_ = decoded_;
}

void SheetScanner::FlushText() {
  if (text_.empty()) return;
  const std::string_view text = std::exchange(text_, {});
  Deliver(textAt_, [&] { handler_.Text(text); });
}

void SheetScanner::EndSpace(const char* at) {
  if (std::exchange(spaceRun_, 0) > limits_.token) Refuse(at, SpaceTooLong(limits_));
}

// At the end of the part, at `at`: the root must have ended.
void SheetScanner::AtEnd(const char* at) {
  if (context_ == XmlContext::Cdata) NotWellFormed(at, XML_ERROR_UNCLOSED_CDATA_SECTION);
  EndSpace(at);
  if (context_ != XmlContext::Epilog) NotWellFormed(at, XML_ERROR_NO_ELEMENTS);
  done_ = true;
}

}  // namespace workbook
