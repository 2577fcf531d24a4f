/*
 * Finds the parts of an Open Packaging Conventions package through relationship files.
 * RelationshipsOf derives the .rels part of a part and parses it with RelationshipsHandler, which
 * turns each internal target into a part name through ResolvePartName against the source part.
 * FindRelationshipOfKind then picks one by the last segment of its type, and OpenXml opens a part
 * with the parser the caller's name mode asks for.
 */
#include "workbook/opc_package.h"

#include "workbook/error.h"
#include "workbook/sheet_scanner.h"

namespace workbook {
namespace {

class RelationshipsHandler : public XmlHandler {
 public:
  RelationshipsHandler(const std::string& sourcePart, std::vector<Relationship>& out)
      : sourcePart_(sourcePart), out_(out) {}

  void StartElement(std::string_view, std::string_view local, const XmlAttributes& a) override {
    // Matched by local name only; an entry lacking Id, Type or Target is skipped.
    if (local != "Relationship") return;
    const char* id = a.Get("Id");
    const char* type = a.Get("Type");
    const char* target = a.Get("Target");
    const char* mode = a.Get("TargetMode");
    if (id == nullptr || type == nullptr || target == nullptr) return;
    Relationship rel;
    rel.id = id;
    rel.type = type;
    rel.external = mode != nullptr && std::string_view(mode) == "External";
    // External targets are kept as written; only internal ones are resolved to part names.
    rel.target = rel.external ? target : ResolvePartName(sourcePart_, target);
    out_.push_back(std::move(rel));
  }
  void EndElement(std::string_view, std::string_view) override {}

 private:
  // A reference: the source part name must outlive the handler, as the part argument of
  // RelationshipsOf does.
  const std::string& sourcePart_;
  std::vector<Relationship>& out_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view RelationshipKind(std::string_view type) {
  const std::size_t slash = type.rfind('/');
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

std::string ResolvePartName(const std::string& sourcePart, std::string_view target) {
  std::string decoded;
  for (std::size_t i = 0; i < target.size(); ++i) {
    // A % is decoded only when two hex digits follow: "a%20b" gives "a b", while "50%" stays as it
    // is.
    if (target[i] == '%' && i + 2 < target.size() && HexValue(target[i + 1]) >= 0 &&
        HexValue(target[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(target[i + 1]) * 16 + HexValue(target[i + 2]));
      i += 2;
    } else {
      // Backslashes are read as folder separators.
      decoded += target[i] == '\\' ? '/' : target[i];
    }
  }
  std::vector<std::string> segments;
  if (decoded.empty() || decoded.front() != '/') {
    // Relative to the folder of the source part.
    std::size_t start = 0;
    const std::size_t folderEnd = sourcePart.rfind('/');
    const std::string folder =
        folderEnd == std::string::npos ? "" : sourcePart.substr(0, folderEnd);
    while (start < folder.size()) {
      std::size_t end = folder.find('/', start);
      if (end == std::string::npos) end = folder.size();
      // Example: source "xl/worksheets/sheet1.xml" with target "../drawings/d1.xml" starts from
      // xl, worksheets; ".." drops worksheets, giving "xl/drawings/d1.xml".
      if (end > start) segments.push_back(folder.substr(start, end - start));
      start = end + 1;
    }
  }
  std::size_t start = 0;
  while (start <= decoded.size()) {
    std::size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    const std::string segment = decoded.substr(start, end - start);
    if (segment == "..") {
      // A ".." with nothing left to climb is dropped, so no name reaches above the package root.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string part;
  // Joined with no leading slash, even for an absolute target.
  for (const auto& s : segments) part += (part.empty() ? "" : "/") + s;
  return part;
}

std::vector<Relationship> OpcPackage::RelationshipsOf(const std::string& part) const {
  const std::size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  // Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the package itself, "", gives
  // "_rels/.rels".
  const std::string relsPart = folder + "_rels/" + file + ".rels";
  std::vector<Relationship> rels;
  if (!Has(relsPart)) return rels;
  RelationshipsHandler handler(part, rels);
  OpenXml(relsPart, handler)->ParseAll();
  return rels;
}

std::unique_ptr<XmlParser> OpcPackage::OpenXml(const std::string& part, XmlHandler& handler,
                                               XmlNames names) const {
  const auto index = zip_->Find(part);
  if (!index) ThrowDamaged("the part '" + part + "' is missing from the workbook");
  // Prefixed names are asked for by the large parts, sheets and shared
  // strings: they go through the scanner made for them.
  auto member = zip_->OpenMember(*index, part);
  if (names == XmlNames::Prefixed)
    return std::make_unique<SheetScanner>(std::move(member), handler);
  return std::make_unique<ExpatParser>(std::move(member), handler, names);
}

const Relationship* FindRelationshipOfKind(const std::vector<Relationship>& rels,
                                           std::string_view kind) {
  for (const auto& r : rels) {
    // The first internal match wins; the pointer points into rels and is valid only while that
    // vector is unchanged.
    if (!r.external && RelationshipKind(r.type) == kind) return &r;
  }
  return nullptr;
}

}  // namespace workbook
