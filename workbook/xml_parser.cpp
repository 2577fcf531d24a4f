/*
 * Builds the refusal messages both parsers share from XmlLimits, and finds one attribute's value
 * among expat's name/value pairs. A size prints in MiB when it is a whole number of mebibytes, and
 * in bytes otherwise.
 */
#include "workbook/xml_parser.h"

namespace workbook {

namespace {
std::string SizeText(std::size_t bytes) {
  // For example, 1 << 20 gives "1 MiB", and 1000 gives "1000 bytes".
  return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                : std::to_string(bytes) + " bytes";
}
}  // namespace

std::string TokenTooLong(const XmlLimits& limits) {
  return "a tag, comment, processing instruction or reference runs on for more than " +
         SizeText(limits.token);
}

std::string SpaceTooLong(const XmlLimits& limits) {
  return "white space outside the root element runs on for more than " + SizeText(limits.token);
}

std::string TooDeep(const XmlLimits& limits) {
  return "elements are nested more than " + std::to_string(limits.depth) + " deep";
}

std::string DoctypeNotAllowed(const char* kind) {
  return std::string("a document type declaration (DTD) is not allowed in ") + kind;
}

const char* XmlAttributes::Get(std::string_view local, std::string_view ns) const {
  // atts_ holds name, value, name, value and so on, ended by a null name; a null atts_ finds
  // nothing.
  for (const char** a = atts_; a != nullptr && a[0] != nullptr; a += 2) {
    const std::string_view name(a[0]);
    // A local name ends its name: most others are told by their last byte.
    if (!local.empty() && (name.empty() || name.back() != local.back())) continue;
    std::string_view attrNs, attrLocal;
    SplitXmlName(name, separator_, attrNs, attrLocal);
    // Namespace declarations are skipped, so asking for "xmlns" finds nothing.
    if (attrLocal == local && attrNs == ns && !IsNamespaceDeclaration(attrNs, attrLocal))
      return a[1];
  }
  return nullptr;
}

}  // namespace workbook
