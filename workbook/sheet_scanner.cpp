#include "workbook/sheet_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <utility>

#include "workbook/error.h"
#include "workbook/text_util.h"
#include "workbook/xml_name_chars.h"

namespace workbook {
namespace {

// What a byte may be, for the scanning loops.
enum ByteClass : unsigned char {
  kNameStart = 1,  // a name may begin with it (ASCII)
  kName = 2,       // a name may hold it (ASCII)
  kSpace = 4,      // XML white space
  kPlainText = 8,  // text that needs no decoding or checking
  kHigh = 16,      // a byte of a character outside ASCII
  // Text that needs no decoding or checking in an attribute value quoted
  // by '"' and by '\'', the closing quote excluded.
  kPlainInDoubleQuotes = 32,
  kPlainInSingleQuotes = 64,
  kPlainValue = kPlainInDoubleQuotes | kPlainInSingleQuotes,
};

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> c{};
  for (int b = 0x20; b < 0x80; ++b) c[b] = kPlainText;
  for (int b = 'a'; b <= 'z'; ++b) c[b] |= kNameStart | kName;
  for (int b = 'A'; b <= 'Z'; ++b) c[b] |= kNameStart | kName;
  for (int b = '0'; b <= '9'; ++b) c[b] |= kName;
  for (const char b : {'_', ':'}) c[static_cast<unsigned char>(b)] |= kNameStart | kName;
  for (const char b : {'-', '.'}) c[static_cast<unsigned char>(b)] |= kName;
  for (const char b : {' ', '\t', '\n', '\r'}) c[static_cast<unsigned char>(b)] |= kSpace;
  c['\n'] |= kPlainText;
  c['\t'] |= kPlainText;
  for (const char b : {'&', '<', ']'}) c[static_cast<unsigned char>(b)] &= ~kPlainText;
  for (int b = 0x20; b < 0x80; ++b) c[b] |= kPlainValue;
  for (const char b : {'&', '<'}) c[static_cast<unsigned char>(b)] &= ~kPlainValue;
  c['"'] &= ~kPlainInDoubleQuotes;
  c['\''] &= ~kPlainInSingleQuotes;
  for (int b = 0x80; b < 0x100; ++b) c[b] = kHigh;
  return c;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool Is(char c, unsigned char what) {
  return (kClasses[static_cast<unsigned char>(c)] & what) != 0;
}

// The UTF-8 sequence at p of a character XML allows (a multi-byte one): its
// length; 0 when the bytes there begin none; kCutShort when those up to end
// begin one but end before it does. Overlong forms, surrogates, U+FFFE,
// U+FFFF and anything past U+10FFFF are refused, as expat refuses them.
constexpr std::size_t kCutShort = static_cast<std::size_t>(-1);
std::size_t Utf8Sequence(const unsigned char* p, const unsigned char* end) {
  const std::size_t left = static_cast<std::size_t>(end - p);
  const unsigned char c = p[0];
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;   // overlong
    if (c == 0xED) high = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;   // overlong
    if (c == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (left >= 2 && (p[1] < low || p[1] > high)) return 0;
  for (std::size_t i = 2; i < n && i < left; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (left < n) return kCutShort;
  if (c == 0xEF && p[1] == 0xBF && p[2] > 0xBD) return 0;  // U+FFFE, U+FFFF
  return n;
}

// The length of that sequence where the bytes up to end must hold it whole.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
  const std::size_t n = Utf8Sequence(p, end);
  return n == kCutShort ? 0 : n;
}

bool IsXmlCharacter(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool StartsWith(const char* p, const char* end, std::string_view prefix) {
  return static_cast<std::size_t>(end - p) >= prefix.size() &&
         std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// The end of [p, end) less a UTF-8 character the end cuts in two; bytes
// that can begin no character are left for the checks to refuse.
const char* WholeCharactersEnd(const char* p, const char* end) {
  for (const char* q = end; q > p && end - q < 4;) {
    const auto b = static_cast<unsigned char>(*--q);
    if (b < 0x80) break;
    if (b >= 0xC0) {
      return Utf8Sequence(reinterpret_cast<const unsigned char*>(q),
                          reinterpret_cast<const unsigned char*>(end)) == kCutShort
                 ? q
                 : end;
    }
  }
  return end;
}

// The code point of a UTF-8 sequence of n bytes, already checked.
char32_t DecodeUtf8(const unsigned char* p, std::size_t n) {
  char32_t c = n == 2 ? p[0] & 0x1F : n == 3 ? p[0] & 0x0F : p[0] & 0x07;
  for (std::size_t i = 1; i < n; ++i) c = c << 6 | (p[i] & 0x3F);
  return c;
}

// The continuation bytes (10xxxxxx) of eight bytes of UTF-8.
unsigned Continuations(std::uint64_t word) {
  // bit 7 of each byte: set for a continuation byte (bit 7 set, bit 6 clear)
  const std::uint64_t marks = word & ~(word << 1) & 0x8080808080808080u;
  return static_cast<unsigned>((marks >> 7) * 0x0101010101010101u >> 56);
}

// The characters of the UTF-8 in [p, end): every byte but the continuation
// bytes. This runs over every byte of a part, so it takes words, and skips
// 32 bytes of ASCII (most of a sheet) at a glance.
std::uint64_t CountCharacters(const char* p, const char* end) {
  auto count = static_cast<std::uint64_t>(end - p);
  std::uint64_t words[4];
  for (; end - p >= 32; p += 32) {
    std::memcpy(words, p, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) == 0) continue;
    for (const std::uint64_t word : words) count -= Continuations(word);
  }
  for (; end - p >= 8; p += 8) {
    std::memcpy(words, p, 8);
    count -= Continuations(words[0]);
  }
  for (; p < end; ++p) count -= (static_cast<unsigned char>(*p) & 0xC0) == 0x80;
  return count;
}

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

// The XML declaration Excel and every other writer put first, in the
// plainest form: version 1.0, UTF-8 or no encoding, an optional standalone.
// Its end, or null for anything else (expat then decides).
const char* PlainDeclarationEnd(const char* p, const char* end) {
  const auto space = [&] {
    const char* start = p;
    while (p < end && Is(*p, kSpace)) ++p;
    return p != start;
  };
  const auto literal = [&](std::string_view word) {
    if (!StartsWith(p, end, word)) return false;
    p += word.size();
    return true;
  };
  // name S? = S? "value" or 'value'; the value's view in value
  const auto pseudoAttribute = [&](std::string_view name, std::string_view& value) {
    if (!literal(name)) return false;
    space();
    if (!literal("=")) return false;
    space();
    if (p >= end || (*p != '"' && *p != '\'')) return false;
    const char quote = *p++;
    const char* close = static_cast<const char*>(std::memchr(p, quote, end - p));
    if (close == nullptr) return false;
    value = std::string_view(p, close - p);
    p = close + 1;
    return true;
  };
  std::string_view value;
  if (!literal("<?xml") || !space() || !pseudoAttribute("version", value) || value != "1.0")
    return nullptr;
  const char* mark = p;
  if (space() && pseudoAttribute("encoding", value)) {
    if (value.size() != 5 || (value[0] | 0x20) != 'u' || (value[1] | 0x20) != 't' ||
        (value[2] | 0x20) != 'f' || value[3] != '-' || value[4] != '8')
      return nullptr;
  } else {
    p = mark;
  }
  mark = p;
  if (space() && pseudoAttribute("standalone", value)) {
    if (value != "yes" && value != "no") return nullptr;
  } else {
    p = mark;
  }
  space();
  return literal("?>") ? p : nullptr;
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

void SheetScanner::Position::Pass(const char* p, const char* end) {
  if (p == end) return;
  if (afterCr && *p == '\n') ++p;  // a CR LF the buffer cut in two
  afterCr = false;
  const char* lineStart = p;  // of the last line begun in [p, end)
  const auto newLine = [&](const char* at) {
    ++line;
    column = 0;
    lineStart = at + 1;
  };
  if (std::memchr(p, '\r', static_cast<std::size_t>(end - p)) == nullptr) {
    for (const char* at = p;
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))));
         ++at)
      newLine(at);
  } else {
    for (const char* at = p; at < end; ++at) {
      if (*at == '\n' || *at == '\r') {
        newLine(at);
        if (*at == '\r' && at + 1 < end && at[1] == '\n') lineStart = ++at + 1;
      }
    }
    afterCr = end[-1] == '\r';
  }
  column += CountCharacters(lineStart, end);
}

SheetScanner::Position SheetScanner::PositionAt(std::size_t offset) const {
  Position at = counted_;
  if (offset > mark_) at.Pass(buffer_.get() + mark_, buffer_.get() + std::min(offset, end_));
  return at;
}

void SheetScanner::CountTo(std::size_t offset) {
  counted_ = PositionAt(offset);
  mark_ = offset;
}

std::string SheetScanner::Where() const {
  if (expat_) return expat_->Where();
  const Position at = errorAt_ < mark_ ? tagPosition_ : PositionAt(errorAt_);
  const std::string label = input_->Label();
  return (label.empty() ? "" : label + ", ") + "line " + std::to_string(at.line) + ", column " +
         std::to_string(at.column + 1);
}

int SheetScanner::Line() const {
  if (expat_) return expat_->Line();
  return static_cast<int>((errorAt_ < mark_ ? tagPosition_ : PositionAt(errorAt_)).line);
}

void SheetScanner::Refuse(const char* at, const std::string& why) {
  errorAt_ = static_cast<std::size_t>(at - buffer_.get());
  throw Error(Error::Kind::Damaged, why + " (" + Where() + ")");
}

// In expat's words, from expat's own table, as ExpatParser says them.
void SheetScanner::NotWellFormed(const char* at, XML_Error error) {
  Refuse(at, std::string("the XML is not well-formed: ") + XML_ErrorString(error));
}

void SheetScanner::FromHandler(const std::exception_ptr& error) {
  // As ExpatParser: the engine's own errors are told with where they arose.
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    throw Error(e.kind(), std::string(e.what()) + " (" + Where() + ")");
  }
}

// A token (a tag, comment, instruction or reference) runs on past the
// limit: refused where it begins. Text is no token; it goes to the handler
// in pieces, as expat gives it.
inline void SheetScanner::CheckTokenSize(const char* token, const char* end) {
  if (static_cast<std::size_t>(end - token) > limits_.token) RefuseToken(token);
}

// Out of line, so that the check every token passes stays small.
void SheetScanner::RefuseToken(const char* token) {
  errorAt_ = static_cast<std::size_t>(token - buffer_.get());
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
    auto larger = std::make_unique_for_overwrite<char[]>(unfinished + chunk);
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
  if (StartsWith(p, end, "\xEF\xBB\xBF")) p += 3;
  const bool otherEncoding = (end - p >= 1 && (p[0] == '\0' || p[0] == '\xFE' || p[0] == '\xFF')) ||
                             (end - p >= 2 && p[1] == '\0');
  bool plain = !otherEncoding;
  if (plain && StartsWith(p, end, "<?xml") && (end - p == 5 || Is(p[5], kSpace) || p[5] == '?')) {
    const char* declarationEnd = PlainDeclarationEnd(p, end);
    plain = declarationEnd != nullptr;
    if (plain) {
      CheckTokenSize(p, declarationEnd);  // the declaration is a token, as for expat
      p = declarationEnd;
    }
  }
  if (!plain) {
    std::string head(begin, end_);
    expat_ = std::make_unique<ExpatParser>(
        std::make_unique<ReplayInput>(std::move(head), std::move(input_)), handler_,
        XmlNames::Prefixed, nullptr, limits_);
    return;
  }
  pos_ = static_cast<std::size_t>(p - begin);
}

bool SheetScanner::Pump() {
  if (!started_) Start();
  if (expat_) return expat_->Pump();
  if (done_) return false;
  suspended_ = false;
  ScanTokens();
  if (suspended_) return true;
  if (!ReadMore() && !suspended_) {
    ScanTokens();
    if (!suspended_) AtEnd();
  }
  return !done_;
}

// At the end of the input: everything must have been scanned and closed.
void SheetScanner::AtEnd() {
  if (done_) return;
  const char* at = buffer_.get() + pos_;
  if (inCdata_) NotWellFormed(buffer_.get() + end_, XML_ERROR_UNCLOSED_CDATA_SECTION);
  // A CR that ends the part in an element is held back (ScanText), as expat does.
  const bool heldCr = place_ == Place::Content && end_ - pos_ == 1 && *at == '\r';
  if (pos_ < end_ && !heldCr) NotWellFormed(at, XML_ERROR_UNCLOSED_TOKEN);
  EndSpace(at);
  if (place_ != Place::Epilog) NotWellFormed(at, XML_ERROR_NO_ELEMENTS);
  done_ = true;
}

// Scans every complete token the buffer holds, or up to a suspension.
void SheetScanner::ScanTokens() {
  const char* begin = buffer_.get();
  const char* end = begin + end_;
  const char* p = begin + pos_;
  while (p < end && !suspended_) {
    const bool markup = !inCdata_ && *p == '<';
    const char* next = inCdata_ ? ScanCdataText(p, end)
                       : markup ? ScanMarkup(p, end)
                                : ScanText(p, end);
    if (next == nullptr) break;  // the token runs on past what is read
    if (markup) CheckTokenSize(p, next);
    p = next;
    pos_ = static_cast<std::size_t>(p - begin);
  }
  errorAt_ = pos_;
}

void SheetScanner::Emit(std::string_view text) {
  // A handler's fault in it is told where the text begins.
  errorAt_ = pos_;
  try {
    handler_.Text(text);
  } catch (...) {
    FromHandler(std::current_exception());
  }
}

// The end of the name at p, or null when the buffer ends inside it. Names
// of ASCII, all a workbook holds, take the short way.
inline const char* SheetScanner::ScanName(const char* p, const char* end) {
  const char* q = p;
  if (q < end && Is(*q, kNameStart)) {
    ++q;
    while (q < end && Is(*q, kName)) ++q;
    if (q < end && !Is(*q, kHigh)) return q;
  }
  return ScanNameBeyondAscii(p, end);
}

// Where a text that the bytes read end inside may be cut now: before a
// reference not yet ended, a character not yet whole, and a CR or ']' whose
// meaning the next bytes give.
const char* SheetScanner::TextCut(const char* p, const char* end) {
  const char* cut = end;
  const char* amp =
      static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
  while (amp != nullptr) {
    const auto* semicolon =
        static_cast<const char*>(std::memchr(amp, ';', static_cast<std::size_t>(end - amp)));
    if (semicolon == nullptr) {
      cut = amp;
      break;
    }
    amp = static_cast<const char*>(
        std::memchr(semicolon, '&', static_cast<std::size_t>(end - semicolon)));
  }
  cut = WholeCharactersEnd(p, cut);
  if (cut == end) {  // what the next bytes may join: a CR LF, "]]>"
    for (int k = 0; k < 2 && cut > p && (cut[-1] == '\r' || cut[-1] == ']'); ++k) --cut;
  }
  return cut;
}

const char* SheetScanner::ScanText(const char* p, const char* end) {
  const char* lt = static_cast<const char*>(std::memchr(p, '<', end - p));
  const char* stop = lt != nullptr ? lt : end;
  if (place_ != Place::Content) return ScanSpace(p, stop, lt != nullptr);
  if (lt == nullptr) {
    // A text that runs on goes to the handler in pieces, as expat gives it.
    // At the end a last CR is held back: the part cannot close there, and
    // expat tells so before it.
    stop = eof_ ? end - (end[-1] == '\r') : TextCut(p, end);
    if (stop == p) {
      if (*p == '&') CheckTokenSize(p, end);  // a reference that runs on
      if (eof_ && *p != '\r') NotWellFormed(p, XML_ERROR_UNCLOSED_TOKEN);
      return nullptr;
    }
  }
  const char* q = p;
  while (q < stop && Is(*q, kPlainText)) ++q;
  if (q == stop) {
    Emit(std::string_view(p, stop - p));
  } else {
    text_.assign(p, q);
    DecodeText(q, stop, text_);
    Emit(text_);
  }
  return stop;
}

// White space outside the root element, read as it comes: a run longer than
// the limit is refused where it ends (at the next token, or the end).
const char* SheetScanner::ScanSpace(const char* p, const char* stop, bool ended) {
  const char* q = p;
  while (q < stop && Is(*q, kSpace)) ++q;
  if (q < stop) {
    NotWellFormed(q, place_ == Place::Prolog ? XML_ERROR_SYNTAX : XML_ERROR_JUNK_AFTER_DOC_ELEMENT);
  }
  spaceRun_ += static_cast<std::size_t>(stop - p);
  if (ended) EndSpace(stop);
  return stop;
}

void SheetScanner::EndSpace(const char* at) {
  if (std::exchange(spaceRun_, 0) > limits_.token) Refuse(at, SpaceTooLong(limits_));
}

// Appends the text of [p, end) to out: references resolved, line ends
// normalised, every character checked, "]]>" refused.
void SheetScanner::DecodeText(const char* p, const char* end, std::string& out) {
  while (p < end) {
    const char* q = p;
    while (q < end && Is(*q, kPlainText)) ++q;
    out.append(p, q);
    if (q == end) return;
    p = q;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '&') {
      const char* reference = p;
      p = DecodeReference(p, end, out);
      CheckTokenSize(reference, p);  // "&#000...065;" is a token
    } else if (c == '\r') {
      out += '\n';
      p += end - p >= 2 && p[1] == '\n' ? 2 : 1;
    } else if (c == ']') {
      if (StartsWith(p, end, "]]>")) NotWellFormed(p + 2, XML_ERROR_INVALID_TOKEN);  // at '>'
      out += ']';
      ++p;
    } else if (c >= 0x80) {
      const std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(p),
                                       reinterpret_cast<const unsigned char*>(end));
      if (n == 0) NotWellFormed(p, XML_ERROR_INVALID_TOKEN);
      out.append(p, n);
      p += n;
    } else {
      NotWellFormed(p, XML_ERROR_INVALID_TOKEN);
    }
  }
}

// A reference at p ('&'), resolved into out; where it ends. In a value of
// the tag at tag: the part's end cutting it off is told at the tag (the
// token it is part of), and a reference to no character or to an entity not
// defined is kept in deferred, for expat tells it only once the tag is whole.
const char* SheetScanner::DecodeReference(const char* p, const char* end, std::string& out,
                                          const char* tag, Fault* deferred) {
  const char* at = p++;
  const char* token = tag != nullptr ? tag : at;
  const auto fault = [&](XML_Error error, const char* next) {
    // expat tells a character reference where it stands, an entity it
    // cannot find at the token holding it
    const char* where = error == XML_ERROR_UNDEFINED_ENTITY ? token : at;
    if (deferred == nullptr) NotWellFormed(where, error);
    if (deferred->at == nullptr) *deferred = {where, error};
    return next;
  };
  if (p < end && *p == '#') {
    ++p;
    const bool hex = p < end && *p == 'x';
    if (hex) ++p;
    std::uint32_t value = 0;
    const char* digits = p;
    for (; p < end && *p != ';'; ++p) {
      const char c = *p;
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        digit = (c | 0x20) - 'a' + 10;
      else
        NotWellFormed(p, XML_ERROR_INVALID_TOKEN);  // where expat's tokenizer stops
      // Past Unicode stays past it, however many digits follow.
      value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit),
                                      0x110000);
    }
    if (p == end && eof_ && end == buffer_.get() + end_)
      NotWellFormed(token, XML_ERROR_UNCLOSED_TOKEN);  // the part's end cuts it off
    if (p == end || p == digits) NotWellFormed(p, XML_ERROR_INVALID_TOKEN);
    if (!IsXmlCharacter(value)) return fault(XML_ERROR_BAD_CHAR_REF, p + 1);
    AppendUtf8(out, value);
    return p + 1;
  }
  const char* nameEnd = ScanName(p, end);
  // A name the part's end cuts off is an unclosed token.
  if (eof_ && nameEnd == buffer_.get() + end_) NotWellFormed(token, XML_ERROR_UNCLOSED_TOKEN);
  if (nameEnd == nullptr || nameEnd == end || *nameEnd != ';')
    NotWellFormed(nameEnd != nullptr ? nameEnd : end, XML_ERROR_INVALID_TOKEN);
  const std::string_view name(p, nameEnd - p);
  static constexpr std::pair<std::string_view, char> kPredefined[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kPredefined) {
    if (name == entity) {
      out += c;
      return nameEnd + 1;
    }
  }
  return fault(XML_ERROR_UNDEFINED_ENTITY, nameEnd + 1);
}

// The rest of ScanName: a name outside ASCII, at the end of what is read, or
// none at all. Its characters are judged by the tables expat judges by; the
// first that is none of a name's ends it, for the caller to judge.
const char* SheetScanner::ScanNameBeyondAscii(const char* p, const char* end) {
  const char* start = p;
  if (p < end && !Is(*p, kNameStart | kHigh)) NotWellFormed(p, XML_ERROR_INVALID_TOKEN);
  while (p < end) {
    if (!Is(*p, kHigh)) {
      if (!Is(*p, p == start ? kNameStart : kName)) break;
      ++p;
      continue;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    const std::size_t n = Utf8Sequence(bytes, reinterpret_cast<const unsigned char*>(end));
    if (n == kCutShort && !eof_ && end == buffer_.get() + end_)
      return nullptr;  // the rest of it is still to be read
    if (n == 0 || n == kCutShort) break;
    const char32_t c = DecodeUtf8(bytes, n);
    if (!(p == start ? IsXmlNameStartOutsideAscii(c) : IsXmlNameCharOutsideAscii(c))) break;
    p += n;
  }
  if (p == end && end == buffer_.get() + end_) {
    if (!eof_) return nullptr;  // the rest of it is still to be read
    return p;  // the part's end cuts it off, before its first character too: the caller tells so
  }
  if (p == start) NotWellFormed(p, XML_ERROR_INVALID_TOKEN);
  return p;
}

// Each character of [p, end) must be one XML allows.
void SheetScanner::CheckCharacters(const char* p, const char* end) {
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      const std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(p),
                                       reinterpret_cast<const unsigned char*>(end));
      if (n == 0) NotWellFormed(p, XML_ERROR_INVALID_TOKEN);
      p += n;
    } else {
      if (c < 0x20 && !Is(*p, kSpace)) NotWellFormed(p, XML_ERROR_INVALID_TOKEN);
      ++p;
    }
  }
}

const char* SheetScanner::ScanMarkup(const char* p, const char* end) {
  if (end - p < 2) {
    if (eof_) NotWellFormed(p, XML_ERROR_UNCLOSED_TOKEN);
    return nullptr;
  }
  switch (p[1]) {
    case '/':
      // Outside the root no end tag stands: expat stops at its '/'.
      if (place_ != Place::Content) NotWellFormed(p + 1, XML_ERROR_INVALID_TOKEN);
      return ScanEndTag(p, end);
    case '?':
      return ScanInstruction(p, end);
    case '!':
      return place_ == Place::Content ? ScanContentBang(p, end) : ScanDeclaration(p, end);
    default:
      // After the root, expat takes '<' and what may begin a name (an ASCII
      // name start, or any byte that leads a UTF-8 sequence) for junk
      // before reading on.
      if (place_ == Place::Epilog &&
          (Is(p[1], kNameStart) ||
           (static_cast<unsigned char>(p[1]) >= 0xC0 && static_cast<unsigned char>(p[1]) <= 0xF4)))
        NotWellFormed(p, XML_ERROR_JUNK_AFTER_DOC_ELEMENT);
      return ScanStartTag(p, end);
  }
}

// "<!" in an element: a comment or a CDATA section, else refused where
// expat's tokenizer stops.
const char* SheetScanner::ScanContentBang(const char* p, const char* end) {
  if (end - p < 9 && !eof_) return nullptr;
  if (StartsWith(p, end, "<!--")) return ScanComment(p, end);
  if (StartsWith(p, end, "<![CDATA[")) {
    inCdata_ = true;
    return p + 9;
  }
  const char* at = p + 2;
  if (at < end && *at == '-') {
    ++at;
  } else if (at < end && *at == '[') {
    // expat wants all of "CDATA[" before it judges a byte of it
    if (end - at < 7) NotWellFormed(p, XML_ERROR_UNCLOSED_TOKEN);
    for (++at; *at == "CDATA["[at - p - 3];) ++at;
  }
  if (at >= end) NotWellFormed(p, XML_ERROR_UNCLOSED_TOKEN);
  NotWellFormed(at, XML_ERROR_INVALID_TOKEN);
}

// "<!" before or after the root: a comment, or a declaration whose name
// expat's prolog reads (ASCII letters, '_' and ':' up to white space). Only
// a document type declaration stands, and it is refused.
const char* SheetScanner::ScanDeclaration(const char* p, const char* end) {
  const auto cut = [&]() -> const char* {
    if (eof_) NotWellFormed(p, XML_ERROR_UNCLOSED_TOKEN);
    return nullptr;
  };
  if (end - p < 3) return cut();
  const char* q = p + 2;
  if (*q == '-') {
    if (q + 1 >= end) return cut();
    if (q[1] != '-') NotWellFormed(q + 1, XML_ERROR_INVALID_TOKEN);
    return ScanComment(p, end);
  }
  const auto misplaced = [&] {
    NotWellFormed(p, place_ == Place::Prolog ? XML_ERROR_SYNTAX : XML_ERROR_JUNK_AFTER_DOC_ELEMENT);
  };
  if (*q == '[') misplaced();  // a conditional section
  if (!Is(*q, kNameStart)) NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
  while (q < end && Is(*q, kNameStart)) ++q;
  if (q >= end) return cut();
  if (*q == '%') {  // "<!ENTITY %": a '%' followed by white space or another is none
    if (q + 1 >= end) return cut();
    if (Is(q[1], kSpace) || q[1] == '%') NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
  } else if (!Is(*q, kSpace)) {
    NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
  }
  if (place_ != Place::Prolog || std::string_view(p + 2, q - p - 2) != "DOCTYPE") misplaced();
  // Refused where expat hears of it: at its internal subset or its end.
  for (char quote = 0; q < end && (quote != 0 || (*q != '[' && *q != '>')); ++q) {
    if (*q == '"' || *q == '\'') quote = quote == 0 ? *q : quote == *q ? 0 : quote;
  }
  if (q == end && !eof_) return nullptr;
  Refuse(q == end ? p : q,
         std::string("a document type declaration (DTD) is not allowed in ") + input_->Kind());
}

// Decodes an attribute value of [v, close), already checked, where it
// stands: references resolved, each white space character a space (CR LF
// one), ended by '\0'. Nothing decoded is longer than what it was written as.
void SheetScanner::DecodeValueInPlace(char* v, char* close) {
  char* out = v;
  while (v < close) {
    const char c = *v;
    if (c == '&') {
      text_.clear();
      v = const_cast<char*>(DecodeReference(v, close, text_));
      std::memcpy(out, text_.data(), text_.size());
      out += text_.size();
    } else if (c == '\r') {
      *out++ = ' ';
      v += close - v >= 2 && v[1] == '\n' ? 2 : 1;
    } else if (c == '\t' || c == '\n') {
      *out++ = ' ';
      ++v;
    } else {
      *out++ = *v++;
    }
  }
  *out = '\0';
}

// Finds the end of the start tag at tag and checks its syntax whole, as
// expat's tokenizer does: its name, and each attribute's name, '=' and
// quoted value with its characters; a reference the value cannot hold is
// kept with its span, to be told in CheckAttributes. The places go to
// spans_; plain tells whether the tag holds nothing to decode and no white
// space but spaces (so no line end). The end, or null when the bytes read
// end inside it.
const char* SheetScanner::FindStartTagEnd(const char* tag, const char* end, const char* nameEnd,
                                          bool& empty, bool& plain) {
  const auto cut = [&]() -> const char* {
    if (eof_) NotWellFormed(tag, XML_ERROR_UNCLOSED_TOKEN);
    return nullptr;
  };
  spans_.clear();
  bool plainSoFar = true;  // a local, which the bytes read cannot alias
  const char* q = nameEnd;
  const auto skipSpace = [&] {
    for (; q < end && Is(*q, kSpace); ++q) plainSoFar &= *q == ' ';
  };
  for (;;) {
    if (q >= end) return cut();
    if (*q == '>') {
      plain = plainSoFar;
      return q + 1;
    }
    if (*q == '/') {
      if (q + 1 >= end) return cut();
      if (q[1] != '>') NotWellFormed(q + 1, XML_ERROR_INVALID_TOKEN);
      empty = true;
      plain = plainSoFar;
      return q + 2;
    }
    if (!Is(*q, kSpace)) NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
    skipSpace();
    if (q >= end) return cut();
    if (*q == '>' || *q == '/') continue;
    // name S? = S? "value", its places written where they are kept (a
    // span built aside and copied there stalls on every tag)
    AttributeSpan& span = spans_.emplace_back();
    span.name = static_cast<std::size_t>(q - tag);
    q = ScanName(q, end);
    if (q == nullptr) return nullptr;
    span.nameEnd = static_cast<std::size_t>(q - tag);
    skipSpace();
    if (q >= end) return cut();
    if (*q != '=') NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
    ++q;
    skipSpace();
    if (q >= end) return cut();
    if (*q != '"' && *q != '\'') NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
    const char quote = *q++;
    span.value = static_cast<std::size_t>(q - tag);
    // Most values are plain to their end: one pass finds it.
    const unsigned char plainHere = quote == '"' ? kPlainInDoubleQuotes : kPlainInSingleQuotes;
    while (q < end && Is(*q, plainHere)) ++q;
    if (q >= end) return cut();
    const char* close = q;
    span.plain = *q == quote;
    if (!span.plain) {
      close = static_cast<const char*>(std::memchr(q, quote, end - q));
      if (close == nullptr) {
        // At the part's end a fault in what there is of the value is told
        // before its missing end, as expat reads it.
        if (eof_) CheckValue(tag, q, WholeCharactersEnd(q, end), span.fault);
        return cut();
      }
      CheckValue(tag, q, close, span.fault);
      plainSoFar = false;
    }
    span.valueEnd = static_cast<std::size_t>(close - tag);
    q = close + 1;
  }
}

// Checks the characters and references of an attribute value (the rest of
// it, from its first byte that is not plain); the first reference it cannot
// hold goes to fault.
void SheetScanner::CheckValue(const char* tag, const char* v, const char* close, Fault& fault) {
  while (v < close) {
    while (v < close && Is(*v, kPlainValue)) ++v;
    if (v == close) break;
    const unsigned char c = static_cast<unsigned char>(*v);
    if (c == '&') {
      text_.clear();
      v = DecodeReference(v, close, text_, tag, &fault);
    } else if (c == '\r' || c == '\t' || c == '\n') {
      ++v;
    } else if (c >= 0x80) {
      const std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(v),
                                       reinterpret_cast<const unsigned char*>(close));
      if (n == 0) NotWellFormed(v, XML_ERROR_INVALID_TOKEN);
      v += n;
    } else {
      NotWellFormed(v, XML_ERROR_INVALID_TOKEN);
    }
  }
}

// Each attribute's name once, and each value what it holds, judged as
// expat judges them once the tag is whole: attribute by attribute, its name
// against those before it, then its value. A second of a name is refused
// where it stands.
inline void SheetScanner::CheckAttributes(const char* tag) {
  const std::size_t count = spans_.size();
  const AttributeSpan* second = nullptr;  // the first name given again, where it is again
  if (count > 8) {
    second = SecondOfANameAmongMany(tag);
  } else {
    // by the first bytes first: a cell's r, s and t then cost no memcmp
    for (std::size_t i = 1; i < count && second == nullptr; ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (tag[spans_[i].name] == tag[spans_[j].name] &&
            spans_[i].Name(tag) == spans_[j].Name(tag))
          second = &spans_[i];
  }
  for (const AttributeSpan& span : spans_) {
    if (&span == second) break;
    if (span.fault.at != nullptr) NotWellFormed(span.fault.at, span.fault.error);
  }
  if (second != nullptr) NotWellFormed(tag + second->name, XML_ERROR_DUPLICATE_ATTRIBUTE);
}

// The same for a tag of many attributes, by sorting their names; out of
// line, so that the check of a cell's few stays small.
const SheetScanner::AttributeSpan* SheetScanner::SecondOfANameAmongMany(const char* tag) {
  sorted_.clear();
  for (const AttributeSpan& a : spans_) sorted_.push_back(&a);
  std::sort(sorted_.begin(), sorted_.end(), [&](const AttributeSpan* a, const AttributeSpan* b) {
    return a->Name(tag) != b->Name(tag) ? a->Name(tag) < b->Name(tag) : a < b;
  });
  const AttributeSpan* second = nullptr;
  for (std::size_t i = 1; i < sorted_.size(); ++i) {
    if (sorted_[i]->Name(tag) == sorted_[i - 1]->Name(tag) &&
        (second == nullptr || sorted_[i] < second))
      second = sorted_[i];
  }
  return second;
}

// Ends the attributes' names and values with '\0' where they stand and
// decodes the values that need it (never longer than written), for the
// handler.
void SheetScanner::PrepareAttributes(char* tag) {
  attributes_.clear();
  for (const AttributeSpan& span : spans_) {
    tag[span.nameEnd] = '\0';
    if (span.plain) {
      tag[span.valueEnd] = '\0';  // the closing quote
    } else {
      DecodeValueInPlace(tag + span.value, tag + span.valueEnd);
    }
    attributes_.push_back(tag + span.name);
    attributes_.push_back(tag + span.value);
  }
  attributes_.push_back(nullptr);
}

const char* SheetScanner::ScanStartTag(const char* p, const char* end) {
  const char* tag = p;
  const char* nameEnd = ScanName(p + 1, end);
  if (nameEnd == nullptr) return nullptr;
  bool empty = false;
  bool plain = true;
  const char* q = FindStartTagEnd(tag, end, nameEnd, empty, plain);
  if (q == nullptr) return nullptr;
  CheckAttributes(tag);
  CheckTokenSize(tag, q);  // before the handler hears of it, as expat
  place_ = Place::Content;
  if (depth_ >= limits_.depth) {
    Refuse(tag, "elements are nested more than " + std::to_string(limits_.depth) + " deep");
  }
  // Preparing the attributes changes the tag's bytes: where it may hold a
  // line end (white space other than spaces) or a value to decode, its
  // place and the place after it are counted first, from the bytes as read.
  if (!plain) {
    tagPosition_ = PositionAt(static_cast<std::size_t>(tag - buffer_.get()));
    CountTo(static_cast<std::size_t>(q - buffer_.get()));
  }
  PrepareAttributes(buffer_.get() + (tag - buffer_.get()));
  const std::string_view name(tag + 1, nameEnd - tag - 1);
  if (depth_ == open_.size()) open_.emplace_back();
  if (open_[depth_] != name) open_[depth_].assign(name);  // mostly the same name again
  ++depth_;

  std::string_view ns, local;
  SplitXmlName(name, ':', ns, local);
  pos_ = static_cast<std::size_t>(q - buffer_.get());
  errorAt_ = static_cast<std::size_t>(tag - buffer_.get());
  try {
    handler_.StartElement(ns, local, XmlAttributes(attributes_.data(), ':'));
    if (empty) {
      --depth_;
      errorAt_ = pos_;  // the end of an empty element is told after it, as expat
      handler_.EndElement(ns, local);
    }
  } catch (...) {
    FromHandler(std::current_exception());
  }
  if (depth_ == 0) place_ = Place::Epilog;
  return q;
}

const char* SheetScanner::ScanEndTag(const char* p, const char* end) {
  const char* nameEnd = ScanName(p + 2, end);
  if (nameEnd == nullptr) return nullptr;
  const char* q = nameEnd;
  while (q < end && Is(*q, kSpace)) ++q;
  if (q >= end) return eof_ ? (NotWellFormed(p, XML_ERROR_UNCLOSED_TOKEN), nullptr) : nullptr;
  if (*q != '>') NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
  const std::string_view name(p + 2, nameEnd - p - 2);
  if (depth_ == 0 || open_[depth_ - 1] != name) NotWellFormed(p + 2, XML_ERROR_TAG_MISMATCH);
  CheckTokenSize(p, q + 1);
  --depth_;
  std::string_view ns, local;
  SplitXmlName(name, ':', ns, local);
  errorAt_ = static_cast<std::size_t>(p - buffer_.get());
  try {
    handler_.EndElement(ns, local);
  } catch (...) {
    FromHandler(std::current_exception());
  }
  if (depth_ == 0) place_ = Place::Epilog;
  return q + 1;
}

const char* SheetScanner::ScanComment(const char* p, const char* end) {
  const char* body = p + 4;
  // "--" may stand only where the comment ends.
  // Its characters are judged first, as expat reads them in order.
  const std::size_t dashes = std::string_view(body, end - body).find("--");
  if (dashes == std::string_view::npos || end - (body + dashes) < 3) {
    if (!eof_) return nullptr;
    CheckCharacters(body, dashes == std::string_view::npos ? end : body + dashes);
    NotWellFormed(p, XML_ERROR_UNCLOSED_TOKEN);
  }
  const char* close = body + dashes;
  CheckCharacters(body, close);
  if (close[2] != '>') NotWellFormed(close + 2, XML_ERROR_INVALID_TOKEN);  // after "--", as expat
  return close + 3;
}

const char* SheetScanner::ScanInstruction(const char* p, const char* end) {
  const auto cut = [&]() -> const char* {
    if (eof_) NotWellFormed(p, XML_ERROR_UNCLOSED_TOKEN);
    return nullptr;
  };
  if (end - p < 3) return cut();
  const char* q = ScanName(p + 2, end);
  if (q == nullptr) return nullptr;
  if (q == end) return cut();
  if (*q != '?' && !Is(*q, kSpace)) NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
  // The target "xml" is the declaration, whose place is the part's start;
  // another case of it is no target at all.
  const std::string_view target(p + 2, q - p - 2);
  const bool declaration = target == "xml";
  if (!declaration && target.size() == 3 && (target[0] | 0x20) == 'x' &&
      (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l') {
    NotWellFormed(q, XML_ERROR_INVALID_TOKEN);
  }
  const char* close = q;
  if (*q == '?') {
    if (q + 1 >= end) return cut();
    if (q[1] != '>') NotWellFormed(q + 1, XML_ERROR_INVALID_TOKEN);
  } else {
    const std::size_t at = std::string_view(q, end - q).find("?>");
    if (at == std::string_view::npos) {
      if (eof_) CheckCharacters(q, end);  // a bad character is told before the missing end
      return cut();
    }
    close = q + at;
    CheckCharacters(q, close);
  }
  // After the root, expat calls any such token junk.
  if (declaration)
    NotWellFormed(
        p, place_ == Place::Epilog ? XML_ERROR_JUNK_AFTER_DOC_ELEMENT : XML_ERROR_MISPLACED_XML_PI);
  return close + 2;
}

// A CDATA section's text, read as it comes, up to its "]]>"; line ends
// normalised, every character checked.
const char* SheetScanner::ScanCdataText(const char* p, const char* end) {
  const std::size_t length = std::string_view(p, end - p).find("]]>");
  const char* stop = length != std::string_view::npos ? p + length : end;
  if (length == std::string_view::npos && !eof_) {
    stop = end;  // keep what may begin "]]>", a CR LF or a character
    for (int k = 0; k < 2 && stop > p && (stop[-1] == ']' || stop[-1] == '\r'); ++k) --stop;
    stop = WholeCharactersEnd(p, stop);
    if (stop == p) return nullptr;
  }
  CheckCharacters(p, stop);
  if (length == std::string_view::npos && eof_) {
    // told before what might have begun "]]>" or a CR LF, as expat tells it
    const char* at = end;
    if (at > p && at[-1] == '\r') {
      --at;
    } else if (at > p && at[-1] == ']') {
      at -= at - p >= 2 && at[-2] == ']' ? 2 : 1;
    }
    NotWellFormed(at, XML_ERROR_UNCLOSED_CDATA_SECTION);
  }
  if (std::find(p, stop, '\r') == stop) {
    if (stop != p) Emit(std::string_view(p, stop - p));
  } else {
    text_.clear();
    for (const char* c = p; c < stop; ++c) {
      if (*c != '\r') {
        text_ += *c;
      } else {
        text_ += '\n';
        if (c + 1 < stop && c[1] == '\n') ++c;
      }
    }
    Emit(text_);
  }
  if (length == std::string_view::npos) return stop;
  inCdata_ = false;
  return stop + 3;
}

}  // namespace workbook
