/*
 * Builds ZIP archives with libzip, and the parts of small .xlsx packages as name/content pairs.
 * XlsxMembers turns a layout into members in a fixed order: content types, root relationships, one
 * worksheet per sheet, the workbook, the shared strings if any, the styles and the workbook
 * relationships. With one sheet, the worksheet is therefore member 2. WriteXlsx and
 * WriteSimpleXlsx pass these members to WriteZip.
 */
#include "support/zip_writer.h"

#include <zip.h>

#include <stdexcept>

namespace test_support {

void WriteZip(const std::string& path, const ZipMembers& members) {
  int error = 0;
  // ZIP_TRUNCATE empties any archive already at path, so a test may write the same file again.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) throw std::runtime_error("cannot create " + path);
  for (const auto& [name, content] : members) {
    // With freep 0, libzip neither copies nor frees the buffer and reads it at zip_close, so every
    // content string must stay alive until then.
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    // ZIP_FL_OVERWRITE lets a later member replace an earlier one of the same name instead of
    // failing.
    if (source == nullptr || zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(source);
      zip_discard(zip);
      throw std::runtime_error("cannot add " + name);
    }
  }
  // A failed close leaves the archive open, so it is discarded to free it.
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    throw std::runtime_error("cannot write " + path);
  }
}

ZipMembers XlsxMembers(const XlsxLayout& layout) {
  const std::string main = layout.strict
                               ? "http://purl.oclc.org/ooxml/spreadsheetml/main"
                               : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string relNs =
      layout.strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                    : "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // Targets are relative to xl/ by default; absoluteTargets writes them from the package root, as
  // in /xl/worksheets/sheet1.xml.
  const std::string prefix = layout.absoluteTargets ? "/xl/" : "";
  ZipMembers m;
  m.push_back(
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
       "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"});
  m.push_back({"_rels/.rels",
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
               "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                   relNs + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  std::string sheets, rels;
  for (std::size_t i = 0; i < layout.sheets.size(); ++i) {
    // Sheets are numbered from 1: the second sheet gets sheetId 2, relationship rIdS2 and part
    // xl/worksheets/sheet2.xml; state is written only when it is set.
    const std::string n = std::to_string(i + 1);
    const auto& s = layout.sheets[i];
    sheets += "<sheet name=\"" + s.name + "\" sheetId=\"" + n + "\"" +
              (s.state.empty() ? "" : " state=\"" + s.state + "\"") + " r:id=\"rIdS" + n + "\"/>";
    rels += "<Relationship Id=\"rIdS" + n + "\" Type=\"" + relNs + "/worksheet\" Target=\"" +
            prefix + "worksheets/sheet" + n + ".xml\"/>";
    m.push_back({"xl/worksheets/sheet" + n + ".xml", "<?xml version=\"1.0\"?><worksheet xmlns=\"" +
                                                         main + "\">" + s.before + "<sheetData>" +
                                                         s.sheetData + "</sheetData></worksheet>"});
  }
  m.push_back({"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + main +
                                      "\" xmlns:r=\"" + relNs + "\"><workbookPr" +
                                      (layout.date1904 ? " date1904=\"1\"" : "") + "/><sheets>" +
                                      sheets + layout.extraSheets + "</sheets>" +
                                      layout.workbookExtLst + "</workbook>"});
  // An empty sharedStrings means no part and no relationship at all, not an empty table.
  if (!layout.sharedStrings.empty()) {
    rels += "<Relationship Id=\"rIdSst\" Type=\"" + relNs + "/sharedStrings\" Target=\"" + prefix +
            "sharedStrings.xml\"/>";
    m.push_back({"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst xmlns=\"" + main + "\">" +
                                             layout.sharedStrings + "</sst>"});
  }
  std::string xfs;
  // Each id becomes one xf, and its position is what a cell's s attribute picks: with {0, 14},
  // s="1" means numFmtId 14.
  for (int id : layout.cellXfNumFmts) xfs += "<xf numFmtId=\"" + std::to_string(id) + "\"/>";
  rels += "<Relationship Id=\"rIdSt\" Type=\"" + relNs + "/styles\" Target=\"" + prefix +
          "styles.xml\"/>";
  m.push_back({"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + main +
                                    "\"><numFmts>" + layout.numFmts + "</numFmts><cellXfs>" + xfs +
                                    "</cellXfs></styleSheet>"});
  m.push_back({"xl/_rels/workbook.xml.rels",
               "<?xml version=\"1.0\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\">" +
                   rels + layout.extraWorkbookRels + "</Relationships>"});
  return m;
}

void WriteXlsx(const std::string& path, const XlsxLayout& layout) {
  WriteZip(path, XlsxMembers(layout));
}

void WriteSimpleXlsx(const std::string& path, const std::string& sheetData,
                     const std::string& sharedStrings) {
  XlsxLayout layout;
  layout.sheets = {{"Sheet1", sheetData, "", ""}};
  layout.sharedStrings = sharedStrings;
  WriteXlsx(path, layout);
}

}  // namespace test_support
