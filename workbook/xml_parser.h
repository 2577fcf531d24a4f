#pragma once
// What the engine's two XML parsers, expat (ExpatParser) and the scanner of
// the large parts (SheetScanner), share: the input they read, the handler
// they call and what it may rely on, and the limits they hold a part to.
//
// A handler hears of a token only once it is judged whole, well-formed and
// within the limits; of nothing after a refusal; and of an element's end
// only once it heard of its start. An attribute's name without a prefix is
// in no namespace.
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "workbook/error.h"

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
  // once the whole document has been parsed. A part once refused is refused
  // again, with the same error, and nothing more of it is parsed.
  bool Pump() {
    if (refused_) std::rethrow_exception(refused_);
    try {
      return ParseOn();
    } catch (...) {
      refused_ = std::current_exception();
      throw;
    }
  }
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

 protected:
  virtual bool ParseOn() = 0;

 private:
  std::exception_ptr refused_;
};

}  // namespace workbook
