// The tokenizer finds one token in the bytes it is given and never looks
// past them: where they end inside a token it says so, and what the token
// is if the part ends there too.
#include "workbook/xml_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using workbook::XmlContext;
using workbook::XmlTokenKind;

TEST(XmlTokenizer, TellsATokenTheBytesEndInsideFromOneTheyHold) {
  constexpr auto kNone = XML_ERROR_NONE;
  const struct {
    const char* bytes;
    XmlContext context;
    XmlTokenKind kind;   // and, for a Partial, what it is at the part's end
    XmlTokenKind final;  // (or Invalid for a token that is no Partial)
    XML_Error error;
    int at;   // of an Invalid, a Doctype or a Partial's final; -1: none
    int end;  // of a whole token; -1: none
  } cases[] = {
      {"<c r='A1' t=\"s\">", XmlContext::Content, XmlTokenKind::StartTag, XmlTokenKind::Invalid,
       kNone, -1, 16},
      {"<c r='A1", XmlContext::Content, XmlTokenKind::Partial, XmlTokenKind::Invalid,
       XML_ERROR_UNCLOSED_TOKEN, 0, -1},
      // a fault in what there is of a value is told before its missing end
      {"<c r='\x01", XmlContext::Content, XmlTokenKind::Invalid, XmlTokenKind::Invalid,
       XML_ERROR_INVALID_TOKEN, 6, -1},
      {"</row >x", XmlContext::Content, XmlTokenKind::EndTag, XmlTokenKind::Invalid, kNone, -1, 7},
      // a text is given up to what the next bytes may change
      {"12<", XmlContext::Content, XmlTokenKind::Data, XmlTokenKind::Invalid, kNone, -1, 2},
      {"a\r", XmlContext::Content, XmlTokenKind::Data, XmlTokenKind::Invalid, kNone, -1, 1},
      {"\r", XmlContext::Content, XmlTokenKind::Partial, XmlTokenKind::TrailingCr, kNone, -1, -1},
      {"a]]", XmlContext::Content, XmlTokenKind::Data, XmlTokenKind::Invalid, kNone, -1, 1},
      {"]]", XmlContext::Content, XmlTokenKind::Partial, XmlTokenKind::Data, kNone, -1, -1},
      {"]]>", XmlContext::Content, XmlTokenKind::Invalid, XmlTokenKind::Invalid,
       XML_ERROR_INVALID_TOKEN, 2, -1},
      {"a\xC3", XmlContext::Content, XmlTokenKind::Data, XmlTokenKind::Invalid, kNone, -1, 1},
      {"\xC3", XmlContext::Content, XmlTokenKind::Partial, XmlTokenKind::Invalid,
       XML_ERROR_INVALID_TOKEN, 0, -1},
      {"\xC3(", XmlContext::Content, XmlTokenKind::Invalid, XmlTokenKind::Invalid,
       XML_ERROR_INVALID_TOKEN, 0, -1},
      {"&amp;x", XmlContext::Content, XmlTokenKind::Reference, XmlTokenKind::Invalid, kNone, -1, 5},
      {"&am", XmlContext::Content, XmlTokenKind::Partial, XmlTokenKind::Invalid,
       XML_ERROR_UNCLOSED_TOKEN, 0, -1},
      {"&#1;", XmlContext::Content, XmlTokenKind::Invalid, XmlTokenKind::Invalid,
       XML_ERROR_BAD_CHAR_REF, 0, -1},
      // expat reads all of "CDATA[" before it judges a byte of it
      {"<![CDAX", XmlContext::Content, XmlTokenKind::Partial, XmlTokenKind::Invalid,
       XML_ERROR_UNCLOSED_TOKEN, 0, -1},
      {"<![CDAX[x", XmlContext::Content, XmlTokenKind::Invalid, XmlTokenKind::Invalid,
       XML_ERROR_INVALID_TOKEN, 6, -1},
      {"x]]", XmlContext::Cdata, XmlTokenKind::CdataData, XmlTokenKind::Invalid, kNone, -1, 1},
      {"]]", XmlContext::Cdata, XmlTokenKind::Partial, XmlTokenKind::Invalid,
       XML_ERROR_UNCLOSED_CDATA_SECTION, 0, -1},
      {"]]>", XmlContext::Cdata, XmlTokenKind::CdataEnd, XmlTokenKind::Invalid, kNone, -1, 3},
      {"<!-- a", XmlContext::Prolog, XmlTokenKind::Partial, XmlTokenKind::Invalid,
       XML_ERROR_UNCLOSED_TOKEN, 0, -1},
      {" \n<", XmlContext::Epilog, XmlTokenKind::Space, XmlTokenKind::Invalid, kNone, -1, 2},
      {" x", XmlContext::Prolog, XmlTokenKind::Invalid, XmlTokenKind::Invalid, XML_ERROR_SYNTAX, 1,
       -1},
      // a document type is told where expat hears of it
      {"<!DOCTYPE a [", XmlContext::Prolog, XmlTokenKind::Doctype, XmlTokenKind::Invalid, kNone, 12,
       13},
      {"<!DOCTYPE a", XmlContext::Prolog, XmlTokenKind::Partial, XmlTokenKind::Doctype, kNone, 0,
       -1},
  };
  workbook::XmlTokenizer tokenizer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string bytes = c.bytes;
    const char* p = bytes.data();
    const auto token = tokenizer.Next(p, p + bytes.size(), c.context);
    EXPECT_EQ(token.kind, c.kind);
    if (token.kind == XmlTokenKind::Partial) {
      EXPECT_EQ(token.final, c.final);
    }
    EXPECT_EQ(token.error, c.error);
    if (c.at >= 0) {
      EXPECT_EQ(token.at, p + c.at);
    }
    if (c.end >= 0) {
      EXPECT_EQ(token.end, p + c.end);
    }
  }
}

}  // namespace
