// The scanner of sheets and shared strings gives the events expat gives, on
// what real files hold, and refuses what expat refuses, with the reason.
#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/xml_events.h"
#include "workbook/error.h"
#include "workbook/text_util.h"
#include "workbook/xml_name_chars.h"

namespace {

using test_support::ParseXmlEvents;
using test_support::XmlParserKind;

TEST(SheetScanner, GivesExpatsEventsForWhatRealFilesHold) {
  const struct {
    const char* name;
    std::string xml;
    const char* events;  // what both give, where worth spelling out
  } cases[] = {
      {"declaration, prefixes, either quote, attributes in any order",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
       "<x:sheetData xmlns:x=\"urn:x\"><x:row r='1' spans=\"1:2\"><x:c t=\"s\" r=\"A1\">"
       "<x:v>0</x:v></x:c></x:row></x:sheetData>",
       "<x|sheetData><x|row |r=[1] |spans=[1:2]><x|c |t=[s] |r=[A1]><x|v>{0}"
       "</x|v></x|c></x|row></x|sheetData>"},
      {"strict namespace",
       "<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheetData/>"
       "</worksheet>",
       nullptr},
      {"comments, instructions, CDATA and references",
       "<!-- a - b? --><?pi data?><si><t><![CDATA[a<b&c]]>&amp;&lt;&gt;&quot;&apos;&#65;"
       "&#x10FFFF;</t><!----><?x?></si><!--end-->\n",
       nullptr},
      {"line ends in texts and attributes",
       "<a x=\"1\r\n2\t3\n4\r5&#10;\">l\r\nm\rn<![CDATA[o\r\np]]></a>",
       "<|a |x=[1 2 3 4 5\n]>{l\nm\nno\np}</|a>"},
      {"rich text, phonetic runs, escapes and characters outside ASCII",
       "<sst><si><r><rPr><b/></rPr><t xml:space=\"preserve\"> Astra </t></r><rPh sb=\"0\" "
       "eb=\"1\"><t>\xE3\x82\xA2</t></rPh></si><si><t>_x000D__x0041_\xC3\xA9\xF0\x9F\x98\x80"
       "</t></si></sst>",
       nullptr},
      {"inline strings, repeated and reordered rows",
       "<sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>x</t></is></c></row><row "
       "r=\"1\"><c r=\"A1\"><v>1.5E+3</v></c></row><row r=\"2\"/></sheetData>",
       nullptr},
      {"names outside ASCII",
       "<\xC3\xA9l \xC3\xA4=\"1\"><a\xC2\xB7"
       "b/></\xC3\xA9l>",
       nullptr},
      {"a byte order mark", "\xEF\xBB\xBF<a/>", "<|a></|a>"},
      {"a declaration expat reads (UTF-16)", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "<|a></|a>"},
      {"a declaration expat reads (Latin-1)",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", "<|a>{\xC3\xA9}</|a>"},
      {"a declaration of another form", "<?xml version='1.0' ?><a/>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expat = ParseXmlEvents(XmlParserKind::Expat, c.xml);
    ASSERT_FALSE(expat.refused) << expat.text;
    if (c.events != nullptr) {
      EXPECT_EQ(expat.text, c.events);
    }
    // Any piece size and suspension gives the same.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
      for (const int suspendEvery : {0, 1}) {
        const auto scanner = ParseXmlEvents(XmlParserKind::Scanner, c.xml, piece, suspendEvery);
        EXPECT_FALSE(scanner.refused) << scanner.text;
        EXPECT_EQ(scanner.text, expat.text) << "piece " << piece;
      }
    }
  }
}

// The tables of name characters say what expat says, for every character
// of the Basic Multilingual Plane and past it.
TEST(SheetScanner, NameCharactersAreTheOnesExpatTakes) {
  const auto expatTakes = [](const std::string& document) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool taken = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                 XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return taken;
  };
  int wrong = 0;
  for (char32_t c = 0x80; c < 0x110000 && wrong < 10; c += c < 0x10000 ? 1 : 0x3FF) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::string utf8;
    workbook::AppendUtf8(utf8, c);
    const bool start = expatTakes("<" + utf8 + "/>"), name = expatTakes("<a" + utf8 + "/>");
    if (workbook::IsXmlNameStartOutsideAscii(c) != start ||
        workbook::IsXmlNameCharOutsideAscii(c) != name) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": expat takes it "
                    << (start  ? "first"
                        : name ? "after the first"
                               : "nowhere")
                    << " in a name";
      ++wrong;
    }
  }
}

// Why and where a part is refused, as expat says it and counts it: CR, LF
// and CR LF each end a line (in attribute values too, where a reference to
// one does not), and a column counts characters.
TEST(SheetScanner, SaysWhereAsExpatCountsLinesAndColumns) {
  const std::string cases[] = {
      "<a>\x01</a>",
      "\xEF\xBB\xBF<a>\x01</a>",
      "<a>\xC3\xA9\xE4\xB8\xAD\x01</a>",
      "<a>\r\r\x01</a>",
      "<a>\r\n\x01</a>",
      "<a>\n\r\r\n\n\x01</a>",
      "<a x='1\n2'>\x01</a>",
      "<a x='1\r\n2' y='&#10;&#13;'>\n\x01</a>",
      "<a x\n=\r'1'\r\ny='2'>\x01</a>",
      "<a x='&#233;&amp;'>\xC3\xA9\x01</a>",
      "<a>\n<b>\n</a></b>",
      "<a x='1' x='2'\n/>",
      "<a><!-- \xC3\xA9\n --><b/>\n<c>\xC3\xA9</d></a>",
      "<r/></x>",
      "<r><!",
      "<r><!-x></r>",
      "<r>a&b\xC3(x</r>",
      "<r>&#12",
      "<r></",
      "<r>&",
      "<r>x&",
      "<r a='1' ",
      // characters counted a word at a time: ASCII, then more than 32 bytes of others
      "<a>" + std::string(40, 'x') + "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80" + std::string(30, 'y') +
          "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
          "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\x01</a>",
      // declarations and instructions, stopped where expat's tokenizer stops
      "<!DOCTYPPrpogName(x)><a/>",
      "<!FOO x><a/>",
      "<![x<a/>",
      "<a/><!DOCTYPE a>",
      "<r><![CDAX[x]]></r>",
      "<?p?"
      "?><a/>",
      "<?XmL x?><a/>",
      "<a><?xml?></a>",
      "<a/><?xml version='1.0'?>",
      "<?p \x01",
      // the part's end: a last CR and a cut "]]>" are held back
      "<a>ssss\r/c\r",
      "<a><![CDATA[a<b]",
      "<a><![CDATA[a]]",
      "<a><![CDATA[a\r",
      // a fault in a value is told once the tag is whole, attribute by
      // attribute after the check of its name: a bad character where it
      // stands, an entity not defined at its tag
      "<r>\n  <a x='&anp;'/></r>",
      "<r a='&#1;' a='2'/>",
      "<r a='1' a='&#1;'/>",
      "<r a='&u;' b='&#1;'/>",
      "<r a='1' b='&#1;' c='&u;' d='4' e='5' f='6' g='7' h='8' i='9' c='2'/>",
      // after the root, '<' and what may begin a name are junk at once
      "<r/><b",
      "<r/>\n<\xE2\x80\x80/>",
      "<r/><\xC0\x80>",
      // bytes that can begin no character are refused where they stand
      "<a>x\xF0\x80\x80\x80</a>",
      "<a x\xE0\x80='1'/>",
  };
  for (const std::string& xml : cases) {
    const auto expat = ParseXmlEvents(XmlParserKind::Expat, xml);
    ASSERT_TRUE(expat.refused) << xml;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      const auto scanner = ParseXmlEvents(XmlParserKind::Scanner, xml, piece);
      EXPECT_EQ(scanner.text, expat.text) << "piece " << piece;
      EXPECT_EQ(scanner.events, expat.events) << "piece " << piece;
    }
  }
}

// A UTF-16 part (handed to expat) holds a surrogate only in its pair: a
// lone one is refused where it stands, and swallows nothing.
TEST(SheetScanner, AUtf16SurrogateStandsOnlyInItsPair) {
  const auto utf16 = [](std::u16string_view text, bool mark = true) {
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (const char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  const struct {
    std::u16string text;
    const char* gives;  // the events, or the reason
  } cases[] = {
      {u"<a>\xD800\xDC61</a>", "<|a>{\xF0\x90\x81\xA1}</|a>"},
      {u"<a>#S\xD800"
       u"at</a>",
       "not well-formed (invalid token) (part 'test.xml', line 1, column 7)"},
      {u"<a>\xD800</a>", "not well-formed (invalid token)"},
      {u"<a>\xDC61x</a>", "not well-formed (invalid token)"},
      {u"<a x='\xDBFF'/>", "not well-formed (invalid token)"},
  };
  // Without a byte order mark too: a zero byte among the first two is UTF-16.
  EXPECT_TRUE(ParseXmlEvents(XmlParserKind::Scanner, utf16(u" <a>#S\xD800"
                                                           u"at</a>",
                                                           false))
                  .refused);
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      for (const auto kind : {XmlParserKind::Expat, XmlParserKind::Scanner}) {
        const auto parsed = ParseXmlEvents(kind, utf16(c.text), piece);
        EXPECT_NE(parsed.text.find(c.gives), std::string::npos)
            << c.gives << " piece " << piece << ": " << parsed.text;
      }
    }
  }
}

// The limits, scaled down, hold both parsers to the same: a token (a tag,
// comment, instruction or reference) and a run of white space outside the
// root up to the limit are read, one byte more is refused where expat
// refuses it; a text of any length is read, in pieces.
TEST(SheetScanner, LimitsRefuseTheSameAsExpatWhereExpatDoes) {
  const workbook::XmlLimits limits{32, 4};
  const auto tag = [](std::size_t size) {  // "<a x='...'/>" of size bytes
    return "<a x='" + std::string(size - 9, 'x') + "'/>";
  };
  const struct {
    const char* name;
    std::string xml;
    bool refused;
  } cases[] = {
      {"a tag at the limit", "<r>" + tag(32) + "</r>", false},
      {"a tag past it", "<r>" + tag(33) + "</r>", true},
      {"a comment past it", "<r><!--" + std::string(27, '-').replace(0, 27, 27, 'c') + "--></r>",
       true},
      {"a reference past it", "<r>&#" + std::string(28, '0') + "65;</r>", true},
      {"a reference at it", "<r>&#" + std::string(27, '0') + "65;</r>", false},
      {"white space after the root at the limit", "<r/>" + std::string(32, ' '), false},
      {"white space after the root past it", "<r/>" + std::string(33, '\n'), true},
      {"white space before a comment past it", "<r/>" + std::string(33, ' ') + "<!--c-->", true},
      {"white space before the root past it", std::string(33, ' ') + "<r/>", true},
      {"two runs of white space a comment parts, each within it",
       "<!---->" + std::string(20, ' ') + "<!---->" + std::string(20, '\n') + "<r/>", false},
      {"a long text", "<r>" + std::string(100, 't') + "&amp;" + std::string(100, 't') + "</r>",
       false},
      {"a long CDATA", "<r><![CDATA[" + std::string(100, ']') + "x]]></r>", false},
      {"nesting at the limit", "<a><b><c><d/></c></b></a>", false},
      {"nesting past it", "<a><b><c><d><e/></d></c></b></a>", true},
      {"a declaration past it", "<?xml version=\"1.0\"" + std::string(70, ' ') + "?><r/>", true},
      // Across the scanner's first read: a reference at the limit after "]]".
      {"a reference at it after ]]",
       "<r>" + std::string(16369, 'x') + "]]&#" + std::string(27, '0') + "65;</r>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
      const auto expat = ParseXmlEvents(XmlParserKind::Expat, c.xml, piece, 0, limits);
      const auto scanner = ParseXmlEvents(XmlParserKind::Scanner, c.xml, piece, 0, limits);
      EXPECT_EQ(expat.refused, c.refused) << expat.text.substr(0, 200);
      EXPECT_EQ(scanner.refused, c.refused) << scanner.text.substr(0, 200);
      EXPECT_EQ(scanner.text, expat.text) << "piece " << piece;
      EXPECT_EQ(scanner.events, expat.events) << "piece " << piece;
    }
  }
  // A run of white space that no markup ends is not judged by the limit:
  // what ends it is refused where it stands (in expat's words of its
  // tokenizer, in the scanner's of the grammar after the root).
  const std::string junk = "<r/>" + std::string(300, '\n') + "\x07";  // past the first read
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
    for (const auto kind : {XmlParserKind::Expat, XmlParserKind::Scanner}) {
      const auto parsed = ParseXmlEvents(kind, junk, piece, 0, limits);
      EXPECT_NE(parsed.text.find(" (part 'test.xml', line 301, column 1)"), std::string::npos)
          << parsed.text;
    }
  }
}

// A handler hears of no token that is refused and of nothing after it: an
// element's end only once its start was given, and never one that is too
// deep or too long.
TEST(SheetScanner, NothingOfARefusedTokenReachesTheHandler) {
  const workbook::XmlLimits limits{64, 3};
  const struct {
    const char* name;
    std::string xml;
    const char* events;  // before the refusal
    const char* reason;
  } cases[] = {
      {"an element too deep", "<a><b><c><d/></c></b></a>", "<|a><|b><|c>",
       "elements are nested more than 3 deep"},
      {"an empty element too long", "<r><c v='" + std::string(80, 'x') + "'/></r>", "<|r>",
       "runs on for more than 64 bytes"},
      {"an end tag too long", "<a><b></b" + std::string(80, ' ') + "></a>", "<|a><|b>",
       "runs on for more than 64 bytes"},
      {"a row's end too long", "<d><row>x</row" + std::string(80, ' ') + "></d>", "<|d><|row>",
       "runs on for more than 64 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto kind : {XmlParserKind::Expat, XmlParserKind::Scanner}) {
      for (const int suspendEvery : {0, 1}) {
        const auto parsed = ParseXmlEvents(kind, c.xml, 4096, suspendEvery, limits);
        EXPECT_TRUE(parsed.refused);
        EXPECT_EQ(parsed.events, c.events);
        EXPECT_NE(parsed.text.find(c.reason), std::string::npos) << parsed.text;
      }
    }
  }
}

// A text reaches the handler before what follows it: a suspension there
// holds back the next event, and the handler's own error is told where the
// text begins, before a fault after it. A refused part stays refused.
TEST(SheetScanner, AHandlerHearsATextBeforeWhatFollowsIt) {
  class TextHandler : public workbook::XmlHandler {
   public:
    explicit TextHandler(bool throws) : throws_(throws) {}
    workbook::XmlParser* parser = nullptr;
    std::string events;
    void StartElement(std::string_view, std::string_view local,
                      const workbook::XmlAttributes&) override {
      events.append("<").append(local).append(">");
    }
    void EndElement(std::string_view, std::string_view local) override {
      events.append("</").append(local).append(">");
    }
    void Text(std::string_view text) override {
      if (throws_) {
        throw workbook::Error(workbook::Error::Kind::Damaged,
                              "the handler refuses '" + std::string(text) + "'");
      }
      events.append("{").append(text).append("}");
      parser->Suspend();
    }

   private:
    bool throws_;
  };
  const auto run = [](XmlParserKind kind, const std::string& xml, bool throws) {
    TextHandler handler(throws);
    const auto parser = test_support::MakeXmlParser(kind, xml, handler);
    handler.parser = parser.get();
    try {
      while (parser->Pump()) handler.events += "|";
      if (handler.events.back() == '|') handler.events.pop_back();  // where expat's input ends
    } catch (const workbook::Error& e) {
      handler.events.append(" refused: ").append(e.what());
      try {
        parser->Pump();
        handler.events += " and then read on";
      } catch (const workbook::Error& again) {
        if (std::string(again.what()) != e.what()) handler.events += " and then another error";
      }
    }
    return handler.events;
  };
  const struct {
    std::string xml;
    bool throws;
    const char* gives;
  } cases[] = {
      {"<a>x<b/>y<![CDATA[z]]><c>&amp;</c></a>", false, "<a>{x}|<b></b>{y}|{z}|<c>{&}|</c></a>"},
      {"<a>text<1/a>", true,
       "<a> refused: the handler refuses 'text' (part 'test.xml', line 1, column 4)"},
      {"<a>x</b>", false,
       "<a>{x}| refused: the XML is not well-formed: mismatched tag (part 'test.xml', line 1, "
       "column 7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(run(XmlParserKind::Expat, c.xml, c.throws), c.gives);
    EXPECT_EQ(run(XmlParserKind::Scanner, c.xml, c.throws), c.gives);
  }
}

TEST(SheetScanner, RefusesWhatExpatRefusesSayingWhyAndWhere) {
  const std::string tooLongTag = "<a x=\"" + std::string((1 << 20) + 10, 'a') + "\"/>";
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  const struct {
    const char* name;
    std::string xml;
    const char* reason;
  } cases[] = {
      {"a document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
       "a document type declaration (DTD) is not allowed in a workbook part (part 'test.xml', "
       "line 2, column 13)"},  // where expat hears of it: at its internal subset
      {"an entity not predefined", "<a>&nbsp;</a>", "undefined entity"},
      {"a reference to no XML character", "<a>&#xD800;</a>", "reference to invalid character"},
      {"a reference past Unicode", "<a>&#1114112;</a>", "reference to invalid character"},
      {"a reference without digits", "<a x=\"&#;\"/>", "invalid token"},
      {"mismatched tags", "<a>\n<b>\n</a></b>",
       "mismatched tag (part 'test.xml', line 3, column 3)"},
      {"a duplicate attribute", "<a x=\"1\" y=\"2\" x=\"3\"/>", "duplicate attribute"},
      {"no space between attributes", "<a x=\"1\"y=\"2\"/>", "invalid token"},
      {"'<' in an attribute", "<a x=\"<\"/>", "invalid token"},
      {"a second root", "<a/><b/>", "junk after document element"},
      {"text before the root", "x<a/>", "syntax error"},
      {"a misplaced declaration", "<a><?xml version=\"1.0\"?></a>", "not at start of entity"},
      {"bad UTF-8", "<a>\xC3\x28</a>", "invalid token"},
      {"an overlong form", "<a>\xC0\xAF</a>", "invalid token"},
      {"a surrogate", "<a>\xED\xA0\x80</a>", "invalid token"},
      {"U+FFFE", "<a>\xEF\xBF\xBE</a>", "invalid token"},
      {"a control character", "<a>\x01</a>", "invalid token"},
      {"\"]]>\" in a text", "<a>]]></a>", "invalid token"},
      {"\"--\" in a comment", "<a><!-- a -- b --></a>", "invalid token"},
      {"a cut tag", "<a><b x=\"1", "unclosed token"},
      {"an open element", "<a><b></b>", "no element found"},
      {"nothing", "", "no element found"},
      {"elements nested too deep", deep, "elements are nested more than 256 deep"},
      {"a tag over 1 MiB", tooLongTag,
       "a tag, comment, processing instruction or reference runs on for more than 1 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.xml.size() < (1 << 20)) {
      EXPECT_TRUE(ParseXmlEvents(XmlParserKind::Expat, c.xml).refused);
    }
    const auto scanner = ParseXmlEvents(XmlParserKind::Scanner, c.xml, 7);
    EXPECT_TRUE(scanner.refused);
    EXPECT_NE(scanner.text.find(c.reason), std::string::npos) << scanner.text;
  }
}

}  // namespace
