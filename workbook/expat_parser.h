#pragma once
// A hardened streaming XML parser (expat) over one ZIP member or file. Element and
// attribute names reach the handler as local names with their namespace
// URI. A document type declaration is refused outright (so no entity is ever
// declared or expanded, and nothing external is loaded), nesting is capped,
// no single token (a tag with its names and attribute values, a comment, a
// processing instruction, reference) may run past XmlLimits' token, and every failure names
// the part, line and column.
#include <expat.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/error.h"
#include "workbook/utf16_guard.h"

namespace workbook {

// Splits a name ("uri local" as expat resolves it, or "prefix:local" with
// ':' as the separator) into its namespace and local name; both parsers
// split names so. (Inline: it runs for every tag and attribute.)
inline void SplitXmlName(std::string_view name, char separator, std::string_view& ns,
                         std::string_view& local) {
  const std::size_t at = name.rfind(separator);
  ns = at == std::string_view::npos ? std::string_view() : name.substr(0, at);
  local = at == std::string_view::npos ? name : name.substr(at + 1);
}

// The limits both parsers hold a part to, each applied to the same things
// (the differential fuzz target scales them down to reach them).
struct XmlLimits {
  // A tag with its attributes, a comment, a processing instruction, a
  // reference, or a run of white space outside the root element.
  std::size_t token = std::size_t{1} << 20;
  // Elements open at once.
  std::size_t depth = 256;
};
// Why a part past a limit is refused, in the words both parsers use.
std::string TokenTooLong(const XmlLimits& limits);
std::string SpaceTooLong(const XmlLimits& limits);
std::string TooDeep(const XmlLimits& limits);
// Why a part with a document type declaration is refused; kind is what the
// part is (XmlInput::Kind).
std::string DoctypeNotAllowed(const char* kind);

// How element and attribute names reach the handler: with their namespace
// URI resolved (ns is the URI), or as written (ns is the prefix, if any),
// which is cheaper for the large parts whose names need no namespace.
enum class XmlNames { Resolved, Prefixed };

// The attributes of one element, as expat gives them.
class XmlAttributes {
 public:
  XmlAttributes(const char** atts, char separator) : atts_(atts), separator_(separator) {}
  // The value of the attribute with this local name in namespace ns; an
  // empty ns is no namespace (a name without a prefix), so a foreign "o:t"
  // is never a cell's "t". Null when absent.
  const char* Get(std::string_view local, std::string_view ns = {}) const;

  // Calls f(ns, local, value) for each attribute, in one pass.
  template <typename F>
  void ForEach(F&& f) const {
    for (const char** a = atts_; a != nullptr && a[0] != nullptr; a += 2) {
      std::string_view ns, local;
      SplitXmlName(a[0], separator_, ns, local);
      if (!IsNamespaceDeclaration(ns, local)) f(ns, local, a[1]);
    }
  }

 private:
  // With names as written, "xmlns" and "xmlns:r" declare namespaces; they
  // are no attributes (expat leaves them out when it resolves names).
  bool IsNamespaceDeclaration(std::string_view ns, std::string_view local) const {
    return separator_ == ':' && (ns == "xmlns" || (ns.empty() && local == "xmlns"));
  }

  const char** atts_;
  char separator_;
};

// The bytes an ExpatParser parses: a ZIP member, or a file of its own.
class XmlInput {
 public:
  virtual ~XmlInput() = default;
  // Up to size bytes; 0 at the end.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // How failures name it: "part 'xl/workbook.xml'"; empty when the caller
  // names the file itself.
  virtual std::string Label() const = 0;
  // What it is, for what is not allowed in it: "a workbook part".
  virtual const char* Kind() const = 0;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(std::string_view ns, std::string_view local,
                            const XmlAttributes& attributes) = 0;
  virtual void EndElement(std::string_view ns, std::string_view local) = 0;
  virtual void Text(std::string_view) {}
};

// A streaming XML parser that calls an XmlHandler: expat (ExpatParser) for
// every part, or the scanner of the large parts (SheetScanner).
class XmlParser {
 public:
  virtual ~XmlParser() = default;
  // Parses on, up to the next suspension or the end of the next chunk; false
  // once the whole document has been parsed.
  virtual bool Pump() = 0;
  // From inside a handler: stop here, so the caller gets what is complete
  // (a row) before anything more is parsed. The next Pump goes on.
  virtual void Suspend() = 0;
  void ParseAll() {
    while (Pump()) {
    }
  }
  // "part 'xl/worksheets/sheet1.xml', line 3, column 17" ("line 3, column
  // 17" for an input without a label)
  virtual std::string Where() const = 0;
  // The line the parser stands on, from 1.
  virtual int Line() const = 0;
  // Ends parsing from inside a handler with a Damaged error saying why;
  // where the parser stands is added to it.
  [[noreturn]] void Fail(const std::string& why) const { throw Error(Error::Kind::Damaged, why); }
};

class ExpatParser : public XmlParser {
 public:
  // Bytes inflated and parsed at a time. Small: a caller that wants one row
  // inflates little more, and the rows a chunk completes wait in memory.
  static constexpr std::size_t kChunk = 4 * 1024;

  // encoding, when given, is the document's whatever its declaration says
  // ("UTF-16" for a text with a UTF-16 byte order mark).
  ExpatParser(std::unique_ptr<XmlInput> input, XmlHandler& handler,
              XmlNames names = XmlNames::Resolved, const char* encoding = nullptr,
              XmlLimits limits = {});
  ~ExpatParser();
  ExpatParser(const ExpatParser&) = delete;
  ExpatParser& operator=(const ExpatParser&) = delete;

  bool Pump() override;
  void Suspend() override { XML_StopParser(parser_, XML_TRUE); }
  std::string Where() const override;
  int Line() const override { return static_cast<int>(XML_GetCurrentLineNumber(parser_)); }

 private:
  void Trap(std::exception_ptr error);
  void Trap(Error::Kind kind, const std::string& why);
  // Notes where the event expat reports ends; a token (anything but text)
  // longer than the limit is refused there. False when refused.
  bool Took(bool token);
  static void OnStart(void* self, const XML_Char* name, const XML_Char** atts);
  static void OnEnd(void* self, const XML_Char* name);
  static void OnText(void* self, const XML_Char* text, int length);
  static void OnComment(void* self, const XML_Char*);
  static void OnInstruction(void* self, const XML_Char*, const XML_Char*);
  static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int);
  static void OnEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*);
  static void OnOther(void* self, const XML_Char* text, int length);

  std::unique_ptr<XmlInput> input_;
  XmlHandler& handler_;
  XmlLimits limits_;
  char separator_;
  XML_Parser parser_;
  std::size_t depth_ = 0;
  std::uint64_t fed_ = 0;       // bytes given to expat
  std::uint64_t lastEnd_ = 0;   // where the last event expat reported ends
  std::uint64_t spaceRun_ = 0;  // white space outside the root, up to spaceEnd_
  std::uint64_t spaceEnd_ = 0;
  bool done_ = false;
  bool suspended_ = false;
  bool lastFed_ = false;
  bool started_ = false;
  Utf16Guard utf16_;
  std::exception_ptr pending_;
};

}  // namespace workbook
