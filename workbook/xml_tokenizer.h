#pragma once
// The tokenizer of the sheet scanner, as expat's xmltok is to its parser:
// given bytes and where they stand (before, in or after the root element,
// or in a CDATA section), it finds the next token and judges its syntax as
// expat's tokenizer does; or it says that the bytes end inside a token, and
// what that token is if the part ends there; or where and why the bytes are
// not well-formed, in expat's terms. It knows nothing of where the bytes
// come from, of the end of the part, of limits or of a handler: the
// scanner (SheetScanner) does.
#include <expat.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace workbook {

// Where bytes stand, which decides what they may be.
enum class XmlContext : unsigned char { Prolog, Content, Cdata, Epilog };

enum class XmlTokenKind : unsigned char {
  StartTag,
  EmptyElement,
  EndTag,
  Data,       // characters of a text, up to markup, a reference or the end
  Reference,  // "&...;" in a text: one character
  CdataStart,
  CdataData,  // characters of a CDATA section
  CdataEnd,
  Comment,
  Instruction,
  Doctype,  // a document type declaration, up to where expat hears of it
  Space,    // white space before or after the root element
  // A CR that ends a text where the bytes end (its LF may follow), as the
  // final of a Partial: expat ends the part before it.
  TrailingCr,
  Partial,  // the bytes end inside a token
  Invalid,  // not well-formed
};

// Where an attribute of a start tag stands, from the tag's '<'.
struct XmlAttributeSpan {
  std::size_t name, nameEnd, value, valueEnd;
  bool plain;  // nothing in the value to decode
  // The first reference the value cannot hold, which expat tells only once
  // the tag is whole, attribute by attribute.
  const char* faultAt;
  XML_Error fault;
  std::string_view Name(const char* tag) const { return {tag + name, nameEnd - name}; }
};

struct XmlToken {
  XmlTokenKind kind = XmlTokenKind::Invalid;
  // Partial: what the bytes are if the part ends where they do (Invalid,
  // Data, TrailingCr or Doctype).
  XmlTokenKind final = XmlTokenKind::Invalid;
  // StartTag, EmptyElement: no reference to decode and no white space but
  // spaces (so no line end); Data, CdataData: no CR.
  bool plain = true;
  XML_Error error = XML_ERROR_NONE;  // Invalid, and a Partial's final Invalid
  const char* end = nullptr;         // where the token ends
  // Where an Invalid or a Doctype is told; for a tag, where its name (after
  // "<" or "</") ends.
  const char* at = nullptr;
  char32_t character = 0;  // of a Reference

  // What a Partial token is when the part ends at `partEnd`.
  XmlToken AtPartEnd(const char* partEnd) const {
    XmlToken token = *this;
    token.kind = final;
    token.end = partEnd;
    return token;
  }
};

class XmlTokenizer {
 public:
  // The token at p, in [p, end), which is not empty.
  XmlToken Next(const char* p, const char* end, XmlContext context) {
    try {
      // In an element, what sheets are made of, the short way (inline)
      if (context == XmlContext::Content && end - p >= 2) {
        if (*p != '<') return *p == '&' ? ScanReference(p, end) : ScanData(p, end);
        if (p[1] == '/') return ScanEndTag(p, end);
        if (p[1] != '?' && p[1] != '!') return ScanStartTag(p, end);
      }
      return Scan(p, end, context);
    } catch (const Stop& stop) {
      return Stopped(stop, end);
    }
  }
  // The attributes of the start tag Next last returned.
  const std::vector<XmlAttributeSpan>& Attributes() const { return spans_; }

  // How a scan stops short of a token, thrown inside the tokenizer only:
  // Next returns what it carries.
  struct Stop {
    XmlToken token;
    bool inCharacter = false;  // at a character that is none, or not whole
  };

 private:
  static XmlToken Stopped(const Stop& stop, const char* end);
  XmlToken Scan(const char* p, const char* end, XmlContext context);
  XmlToken ScanData(const char* p, const char* end);
  XmlToken ScanReference(const char* p, const char* end);
  XmlToken ScanCdataData(const char* p, const char* end);
  XmlToken ScanSpace(const char* p, const char* end, XmlContext context);
  XmlToken ScanStartTag(const char* tag, const char* end);
  XmlToken ScanEndTag(const char* p, const char* end);
  XmlToken ScanContentBang(const char* p, const char* end);
  XmlToken ScanDeclaration(const char* p, const char* end, XmlContext context);
  XmlToken ScanComment(const char* p, const char* end);
  XmlToken ScanInstruction(const char* p, const char* end, XmlContext context);
  void CheckAttributes(const char* tag);
  const XmlAttributeSpan* SecondOfANameAmongMany(const char* tag);

  void CheckValue(const char* tag, const char* v, const char* close, const char* end,
                  XmlAttributeSpan& span);

  std::vector<XmlAttributeSpan> spans_;
  std::vector<const XmlAttributeSpan*> sorted_;  // of a tag's many attributes, by name
};

// Where the scanner starts to read a part in UTF-8 (after its byte order
// mark): after an XML declaration of the plain form Excel writes (version
// 1.0, UTF-8 or no encoding, an optional standalone), or at p where there is
// none; null where there is another, which expat reads.
const char* PlainXmlDeclarationEnd(const char* p, const char* end);

// The character of a reference the tokenizer has passed, at p (its '&'),
// into character; where the reference ends.
const char* ReadXmlReference(const char* p, const char* end, char32_t& character);

}  // namespace workbook
