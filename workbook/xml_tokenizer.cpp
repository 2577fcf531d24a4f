#include "workbook/xml_tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "workbook/ascii.h"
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
std::size_t Utf8Sequence(const char* at, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  const std::size_t left = static_cast<std::size_t>(end - at);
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

// The code point of a UTF-8 sequence of n bytes, already checked.
char32_t DecodeUtf8(const char* at, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  char32_t c = n == 2 ? p[0] & 0x1F : n == 3 ? p[0] & 0x0F : p[0] & 0x07;
  for (std::size_t i = 1; i < n; ++i) c = c << 6 | (p[i] & 0x3F);
  return c;
}

bool IsXmlCharacter(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

using Stop = XmlTokenizer::Stop;

[[noreturn]] void Invalid(const char* at, XML_Error error = XML_ERROR_INVALID_TOKEN) {
  throw Stop{{.kind = XmlTokenKind::Invalid, .error = error, .at = at}};
}

[[noreturn]] void InvalidCharacter(const char* at) {
  throw Stop{{.kind = XmlTokenKind::Invalid, .error = XML_ERROR_INVALID_TOKEN, .at = at}, true};
}

// Where bytes stand outside the root, expat's prolog and epilog name what
// they do not take by their grammar, in their own words.
XML_Error OutsideTheRoot(XmlContext context) {
  return context == XmlContext::Prolog ? XML_ERROR_SYNTAX : XML_ERROR_JUNK_AFTER_DOC_ELEMENT;
}

// The bytes end inside the token at `token`: if the part ends there too,
// the token is unclosed.
XmlToken Unclosed(const char* token) {
  return {.kind = XmlTokenKind::Partial,
          .final = XmlTokenKind::Invalid,
          .error = XML_ERROR_UNCLOSED_TOKEN,
          .at = token};
}

XmlToken Token(XmlTokenKind kind, const char* end) { return {.kind = kind, .end = end}; }

// The end of the character at p, which must be one XML allows. ASCII
// other than white space and control characters is the caller's to judge.
const char* PassCharacter(const char* p, const char* end) {
  const auto c = static_cast<unsigned char>(*p);
  if (c >= 0x80) {
    const std::size_t n = Utf8Sequence(p, end);
    if (n == 0 || n == kCutShort) InvalidCharacter(p);
    return p + n;
  }
  if (c < 0x20 && !Is(*p, kSpace)) InvalidCharacter(p);
  return p + 1;
}

// Each character of [p, end) must be one XML allows.
void CheckCharacters(const char* p, const char* end) {
  while (p < end) p = Is(*p, kPlainText) ? p + 1 : PassCharacter(p, end);
}

// The bytes end inside the token at `token`, whose characters from `from`
// are checked first: expat reads them in order, so a fault among them is
// told before the token's missing end.
XmlToken UnclosedAfter(const char* token, const char* from, const char* end) {
  CheckCharacters(from, end);
  return Unclosed(token);
}

// The end of [p, end) less a UTF-8 character the end cuts in two; bytes
// that can begin no character are left for the checks to refuse.
const char* WholeCharactersEnd(const char* p, const char* end) {
  for (const char* q = end; q > p && end - q < 4;) {
    const auto b = static_cast<unsigned char>(*--q);
    if (b < 0x80) break;
    if (b >= 0xC0) return Utf8Sequence(q, end) == kCutShort ? q : end;
  }
  return end;
}

// Where the bytes at the end of [p, end) stop being whole: before a
// character cut in two, a last CR (the next byte may be its LF), or a last
// "]" or "]]" (the next may make "]]>").
const char* HeldBack(const char* p, const char* end) {
  if (const char* whole = WholeCharactersEnd(p, end); whole != end) return whole;
  if (end[-1] == '\r') return end - 1;
  if (end[-1] == ']') return end - (end - p >= 2 && end[-2] == ']' ? 2 : 1);
  return end;
}

// The end of the name at p; a name the bytes end inside ends with them.
// Names of ASCII, all a workbook holds, take the short way; others are
// judged by the tables expat judges by, and the first character that is
// none of a name's ends it, for the caller to judge.
const char* NameBeyondAscii(const char* p, const char* end);
inline const char* ScanName(const char* p, const char* end) {
  const char* q = p;
  if (q < end && Is(*q, kNameStart)) {
    ++q;
    while (q < end && Is(*q, kName)) ++q;
    if (q < end && !Is(*q, kHigh)) return q;
  }
  return NameBeyondAscii(p, end);
}

const char* NameBeyondAscii(const char* p, const char* end) {
  const char* start = p;
  while (p < end) {
    if (!Is(*p, kHigh)) {
      if (!Is(*p, p == start ? kNameStart : kName)) break;
      ++p;
      continue;
    }
    const std::size_t n = Utf8Sequence(p, end);
    if (n == kCutShort) InvalidCharacter(p);  // whole, it may go on with the name
    if (n == 0) break;
    const char32_t c = DecodeUtf8(p, n);
    if (!(p == start ? IsXmlNameStartOutsideAscii(c) : IsXmlNameCharOutsideAscii(c))) break;
    p += n;
  }
  if (p == start && p < end) Invalid(p);
  return p;
}

// The reference at p ('&') in [p, limit): where it ends, the character it
// stands for, and the fault of a reference to no XML character or to an
// entity not defined, which a value's tag tells later. A reference that
// the bytes given (up to bytesEnd) end inside is the unclosed token at
// `token`.
struct Reference {
  const char* end;
  char32_t character;
  XML_Error fault;
};
Reference ReadReference(const char* p, const char* limit, const char* bytesEnd, const char* token) {
  ++p;
  if (p < limit && *p == '#') {
    ++p;
    const bool hex = p < limit && *p == 'x';
    if (hex) ++p;
    std::uint32_t value = 0;
    const char* digits = p;
    for (; p < limit && *p != ';'; ++p) {
      const char c = *p;
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        digit = (c | 0x20) - 'a' + 10;
      else
        Invalid(p);  // where expat's tokenizer stops
      // Past Unicode stays past it, however many digits follow.
      value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit),
                                      0x110000);
    }
    if (p == bytesEnd) throw Stop{Unclosed(token)};
    if (p == limit || p == digits) Invalid(p);
    if (!IsXmlCharacter(value)) return {p + 1, 0, XML_ERROR_BAD_CHAR_REF};
    return {p + 1, value, XML_ERROR_NONE};
  }
  const char* nameEnd = ScanName(p, limit);
  if (nameEnd == bytesEnd) throw Stop{Unclosed(token)};
  if (nameEnd == limit || *nameEnd != ';') Invalid(nameEnd);
  const std::string_view name(p, static_cast<std::size_t>(nameEnd - p));
  static constexpr std::pair<std::string_view, char> kPredefined[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kPredefined) {
    if (name == entity) return {nameEnd + 1, static_cast<char32_t>(c), XML_ERROR_NONE};
  }
  return {nameEnd + 1, 0, XML_ERROR_UNDEFINED_ENTITY};
}

}  // namespace

// Any token, wherever it stands; Next takes those of an element the short way.
XmlToken XmlTokenizer::Scan(const char* p, const char* end, XmlContext context) {
  if (context == XmlContext::Cdata) return ScanCdataData(p, end);
  if (*p != '<') {
    if (context != XmlContext::Content) return ScanSpace(p, end, context);
    return *p == '&' ? ScanReference(p, end) : ScanData(p, end);
  }
  if (end - p < 2) return Unclosed(p);
  switch (p[1]) {
    case '/':
      // Outside the root no end tag stands: expat stops at its '/'.
      if (context != XmlContext::Content) Invalid(p + 1);
      return ScanEndTag(p, end);
    case '?':
      return ScanInstruction(p, end, context);
    case '!':
      return context == XmlContext::Content ? ScanContentBang(p, end)
                                            : ScanDeclaration(p, end, context);
    default:
      // After the root, expat takes '<' and what may begin a name (an
      // ASCII name start, or any byte that leads a UTF-8 sequence) for
      // junk before reading on.
      if (context == XmlContext::Epilog &&
          (Is(p[1], kNameStart) ||
           (static_cast<unsigned char>(p[1]) >= 0xC0 && static_cast<unsigned char>(p[1]) <= 0xF4)))
        Invalid(p, XML_ERROR_JUNK_AFTER_DOC_ELEMENT);
      return ScanStartTag(p, end);
  }
}

XmlToken XmlTokenizer::Stopped(const Stop& stop, const char* end) {
  XmlToken token = stop.token;
  // A character the bytes end inside is no fault yet: the rest of it may
  // make it whole. If the part ends there, it is invalid where it begins
  // (expat calls it partial).
  if (stop.inCharacter && Utf8Sequence(token.at, end) == kCutShort) {
    token.final = XmlTokenKind::Invalid;
    token.kind = XmlTokenKind::Partial;
  }
  return token;
}

// A text's characters, up to markup or a reference; where the bytes end
// first, up to what they end inside. Every character is checked, and "]]>"
// refused at its '>'.
XmlToken XmlTokenizer::ScanData(const char* p, const char* end) {
  const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
  const char* stop = lt != nullptr ? lt : end;
  const char* q = p;
  while (q < stop && Is(*q, kPlainText)) ++q;
  if (q == stop) return Token(XmlTokenKind::Data, stop);  // most texts
  if (const void* amp = std::memchr(q, '&', static_cast<std::size_t>(stop - q))) {
    stop = static_cast<const char*>(amp);
  } else if (lt == nullptr) {
    stop = HeldBack(p, end);
    if (stop == p) {
      // At the part's end a last "]" is text, and a last CR is where
      // expat ends the part, holding the CR back.
      if (*p == ']') return {.kind = XmlTokenKind::Partial, .final = XmlTokenKind::Data};
      if (*p == '\r') return {.kind = XmlTokenKind::Partial, .final = XmlTokenKind::TrailingCr};
      PassCharacter(p, end);  // a character cut in two: partial
    }
  }
  XmlToken token = Token(XmlTokenKind::Data, stop);
  while (q < stop) {
    if (Is(*q, kPlainText)) {
      ++q;
    } else if (*q == ']') {
      if (std::string_view(q, static_cast<std::size_t>(stop - q)).starts_with("]]>"))
        Invalid(q + 2);
      ++q;
    } else {
      token.plain &= *q != '\r';
      q = PassCharacter(q, stop);
    }
  }
  return token;
}

// A reference in a text; one that stands for no XML character, or for an
// entity not defined, is refused where it stands.
XmlToken XmlTokenizer::ScanReference(const char* p, const char* end) {
  const Reference reference = ReadReference(p, end, end, p);
  if (reference.fault != XML_ERROR_NONE) Invalid(p, reference.fault);
  XmlToken token = Token(XmlTokenKind::Reference, reference.end);
  token.character = reference.character;
  return token;
}

// A CDATA section's characters up to its "]]>", or up to what the bytes end
// inside; every character checked.
XmlToken XmlTokenizer::ScanCdataData(const char* p, const char* end) {
  const std::size_t length = std::string_view(p, static_cast<std::size_t>(end - p)).find("]]>");
  if (length == 0) return Token(XmlTokenKind::CdataEnd, p + 3);
  const char* stop = length != std::string_view::npos ? p + length : HeldBack(p, end);
  if (stop == p) {
    // At the part's end the section is unclosed, told before what might
    // have begun "]]>" or a CR LF, as expat tells it.
    CheckCharacters(p, end);
    return {.kind = XmlTokenKind::Partial, .error = XML_ERROR_UNCLOSED_CDATA_SECTION, .at = p};
  }
  CheckCharacters(p, stop);
  XmlToken token = Token(XmlTokenKind::CdataData, stop);
  token.plain = std::memchr(p, '\r', static_cast<std::size_t>(stop - p)) == nullptr;
  return token;
}

// White space outside the root element, up to the next markup.
XmlToken XmlTokenizer::ScanSpace(const char* p, const char* end, XmlContext context) {
  const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
  const char* stop = lt != nullptr ? lt : end;
  for (const char* q = p; q < stop; ++q) {
    if (!Is(*q, kSpace)) Invalid(q, OutsideTheRoot(context));
  }
  return Token(XmlTokenKind::Space, stop);
}

// A start tag, its syntax checked whole as expat's tokenizer checks it: its
// name, and each attribute's name, '=' and quoted value with its
// characters; then each name once and each value what it can hold, as
// expat judges them once the tag is whole.
XmlToken XmlTokenizer::ScanStartTag(const char* tag, const char* end) {
  XmlToken token = Token(XmlTokenKind::StartTag, nullptr);
  token.at = ScanName(tag + 1, end);
  spans_.clear();
  bool plain = true;  // a local, which the bytes cannot alias
  const char* q = token.at;
  const auto skipSpace = [&] {
    for (; q < end && Is(*q, kSpace); ++q) plain &= *q == ' ';
  };
  for (;;) {
    if (q >= end) return Unclosed(tag);
    if (*q == '>') {
      ++q;
      break;
    }
    if (*q == '/') {
      if (q + 1 >= end) return Unclosed(tag);
      if (q[1] != '>') Invalid(q + 1);
      token.kind = XmlTokenKind::EmptyElement;
      q += 2;
      break;
    }
    if (!Is(*q, kSpace)) Invalid(q);
    skipSpace();
    if (q >= end) return Unclosed(tag);
    if (*q == '>' || *q == '/') continue;
    // name S? = S? "value", its places written where they are kept (a
    // span built aside and copied there stalls on every tag)
    XmlAttributeSpan& span = spans_.emplace_back();
    span.name = static_cast<std::size_t>(q - tag);
    q = ScanName(q, end);
    span.nameEnd = static_cast<std::size_t>(q - tag);
    skipSpace();
    if (q >= end) return Unclosed(tag);
    if (*q != '=') Invalid(q);
    ++q;
    skipSpace();
    if (q >= end) return Unclosed(tag);
    if (*q != '"' && *q != '\'') Invalid(q);
    const char quote = *q++;
    span.value = static_cast<std::size_t>(q - tag);
    // Most values are plain to their end: one pass finds it.
    const unsigned char plainHere = quote == '"' ? kPlainInDoubleQuotes : kPlainInSingleQuotes;
    while (q < end && Is(*q, plainHere)) ++q;
    if (q >= end) return Unclosed(tag);
    const char* close = q;
    span.plain = *q == quote;
    if (!span.plain) {
      close = static_cast<const char*>(std::memchr(q, quote, static_cast<std::size_t>(end - q)));
      // Where the bytes end inside the value, a fault in what there is of
      // it is told before its missing end, as expat reads it.
      CheckValue(tag, q, close != nullptr ? close : WholeCharactersEnd(q, end), end, span);
      if (close == nullptr) return Unclosed(tag);
      plain = false;
    }
    span.valueEnd = static_cast<std::size_t>(close - tag);
    q = close + 1;
  }
  if (spans_.size() > 1 || (spans_.size() == 1 && spans_[0].faultAt != nullptr))
    CheckAttributes(tag);
  token.end = q;
  token.plain = plain;
  return token;
}

// Checks the characters and references of an attribute value (the rest of
// it, from its first byte that is not plain); the first reference it cannot
// hold goes to the span.
void XmlTokenizer::CheckValue(const char* tag, const char* v, const char* close, const char* end,
                              XmlAttributeSpan& span) {
  while (v < close) {
    while (v < close && Is(*v, kPlainValue)) ++v;
    if (v == close) break;
    if (*v == '&') {
      const Reference reference = ReadReference(v, close, end, tag);
      // expat tells a character reference where it stands, an entity it
      // cannot find at the tag holding it
      if (reference.fault != XML_ERROR_NONE && span.faultAt == nullptr) {
        span.faultAt = reference.fault == XML_ERROR_UNDEFINED_ENTITY ? tag : v;
        span.fault = reference.fault;
      }
      v = reference.end;
    } else if (*v == '<') {
      Invalid(v);
    } else {
      v = PassCharacter(v, close);
    }
  }
}

// Each attribute's name once, and each value what it holds, judged as
// expat judges them once the tag is whole: attribute by attribute, its name
// against those before it, then its value. A second of a name is refused
// where it stands.
void XmlTokenizer::CheckAttributes(const char* tag) {
  const std::size_t count = spans_.size();
  const XmlAttributeSpan* second = nullptr;  // the first name given again, where it is again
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
  for (const XmlAttributeSpan& span : spans_) {
    if (&span == second) break;
    if (span.faultAt != nullptr) Invalid(span.faultAt, span.fault);
  }
  if (second != nullptr) Invalid(tag + second->name, XML_ERROR_DUPLICATE_ATTRIBUTE);
}

// The same for a tag of many attributes, by sorting their names; out of
// line, so that the check of a cell's few stays small.
const XmlAttributeSpan* XmlTokenizer::SecondOfANameAmongMany(const char* tag) {
  sorted_.clear();
  for (const XmlAttributeSpan& a : spans_) sorted_.push_back(&a);
  std::sort(sorted_.begin(), sorted_.end(),
            [&](const XmlAttributeSpan* a, const XmlAttributeSpan* b) {
              return a->Name(tag) != b->Name(tag) ? a->Name(tag) < b->Name(tag) : a < b;
            });
  const XmlAttributeSpan* second = nullptr;
  for (std::size_t i = 1; i < sorted_.size(); ++i) {
    if (sorted_[i]->Name(tag) == sorted_[i - 1]->Name(tag) &&
        (second == nullptr || sorted_[i] < second))
      second = sorted_[i];
  }
  return second;
}

XmlToken XmlTokenizer::ScanEndTag(const char* p, const char* end) {
  const char* nameEnd = ScanName(p + 2, end);
  const char* q = nameEnd;
  while (q < end && Is(*q, kSpace)) ++q;
  if (q >= end) return Unclosed(p);
  if (*q != '>') Invalid(q);
  XmlToken token = Token(XmlTokenKind::EndTag, q + 1);
  token.at = nameEnd;
  return token;
}

// "<!" in an element: a comment or a CDATA section, else refused where
// expat's tokenizer stops.
XmlToken XmlTokenizer::ScanContentBang(const char* p, const char* end) {
  const char* q = p + 2;
  if (q == end) return Unclosed(p);
  if (*q == '-') return ScanComment(p, end);
  if (*q != '[') Invalid(q);
  // Expat reads all of "CDATA[" before it judges a byte of it.
  static constexpr std::string_view kCdata = "<![CDATA[";
  if (static_cast<std::size_t>(end - p) < kCdata.size()) return Unclosed(p);
  const char* wrong = std::mismatch(kCdata.begin(), kCdata.end(), p).second;
  if (wrong != p + kCdata.size()) Invalid(wrong);
  return Token(XmlTokenKind::CdataStart, wrong);
}

// "<!" before or after the root: a comment, or a declaration whose name
// expat's prolog reads (ASCII letters, '_' and ':' up to white space). Only
// a document type declaration stands, and the scanner refuses it where
// expat hears of it: at its internal subset or its end.
XmlToken XmlTokenizer::ScanDeclaration(const char* p, const char* end, XmlContext context) {
  if (end - p < 3) return Unclosed(p);
  const char* q = p + 2;
  if (*q == '-') return ScanComment(p, end);
  const auto misplaced = [&] { Invalid(p, OutsideTheRoot(context)); };
  if (*q == '[') misplaced();  // a conditional section
  if (!Is(*q, kNameStart)) Invalid(q);
  while (q < end && Is(*q, kNameStart)) ++q;
  if (q >= end) return Unclosed(p);
  if (*q == '%') {  // "<!ENTITY %": a '%' followed by white space or another is none
    if (q + 1 >= end) return Unclosed(p);
    if (Is(q[1], kSpace) || q[1] == '%') Invalid(q);
  } else if (!Is(*q, kSpace)) {
    Invalid(q);
  }
  if (context != XmlContext::Prolog || std::string_view(p + 2, q - p - 2) != "DOCTYPE") misplaced();
  for (char quote = 0; q < end && (quote != 0 || (*q != '[' && *q != '>')); ++q) {
    if (*q == '"' || *q == '\'') quote = quote == 0 ? *q : quote == *q ? 0 : quote;
  }
  if (q == end) return {.kind = XmlTokenKind::Partial, .final = XmlTokenKind::Doctype, .at = p};
  XmlToken token = Token(XmlTokenKind::Doctype, q + 1);
  token.at = q;
  return token;
}

// "<!-" at p: a comment, in which "--" may stand only where it ends.
XmlToken XmlTokenizer::ScanComment(const char* p, const char* end) {
  if (end - p < 4) return Unclosed(p);
  if (p[3] != '-') Invalid(p + 3);
  const char* body = p + 4;
  const std::size_t dashes =
      std::string_view(body, static_cast<std::size_t>(end - body)).find("--");
  if (dashes == std::string_view::npos) return UnclosedAfter(p, body, end);
  if (end - (body + dashes) < 3) return UnclosedAfter(p, body, body + dashes);
  const char* close = body + dashes;
  CheckCharacters(body, close);
  if (close[2] != '>') Invalid(close + 2);  // after "--", as expat
  return Token(XmlTokenKind::Comment, close + 3);
}

XmlToken XmlTokenizer::ScanInstruction(const char* p, const char* end, XmlContext context) {
  if (end - p < 3) return Unclosed(p);
  const char* q = ScanName(p + 2, end);
  if (q == end) return Unclosed(p);
  if (*q != '?' && !Is(*q, kSpace)) Invalid(q);
  // The target "xml" is the declaration, whose place is the part's start;
  // another case of it is no target at all.
  const std::string_view target(p + 2, static_cast<std::size_t>(q - p - 2));
  const bool declaration = target == "xml";
  if (!declaration && ascii::EqualsNoCase(target, "xml")) {
    Invalid(q);
  }
  const char* close = q;
  if (*q == '?') {
    if (q + 1 >= end) return Unclosed(p);
    if (q[1] != '>') Invalid(q + 1);
  } else {
    const std::size_t at = std::string_view(q, static_cast<std::size_t>(end - q)).find("?>");
    if (at == std::string_view::npos) return UnclosedAfter(p, q, end);
    close = q + at;
    CheckCharacters(q, close);
  }
  // After the root, expat calls any such token junk.
  if (declaration) {
    Invalid(p, context == XmlContext::Epilog ? XML_ERROR_JUNK_AFTER_DOC_ELEMENT
                                             : XML_ERROR_MISPLACED_XML_PI);
  }
  return Token(XmlTokenKind::Instruction, close + 2);
}

const char* PlainXmlDeclarationEnd(const char* p, const char* end) {
  const auto startsWith = [&](std::string_view word) {
    return std::string_view(p, static_cast<std::size_t>(end - p)).starts_with(word);
  };
  if (!startsWith("<?xml") || (end - p > 5 && !Is(p[5], kSpace) && p[5] != '?')) return p;
  const auto space = [&] {
    const char* start = p;
    while (p < end && Is(*p, kSpace)) ++p;
    return p != start;
  };
  const auto literal = [&](std::string_view word) {
    if (!startsWith(word)) return false;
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
    if (!ascii::EqualsNoCase(value, "utf-8")) return nullptr;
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

const char* ReadXmlReference(const char* p, const char* end, char32_t& character) {
  const Reference reference = ReadReference(p, end, nullptr, p);
  character = reference.character;
  return reference.end;
}

}  // namespace workbook
