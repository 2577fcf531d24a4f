/*
 * Builds the catalogue of damaged channel workbooks. Most cases start from one good xlsx layout:
 * the four column headers, a satellite row and a TP row. That layout is split into deflated raw
 * members, a lambda damages one member's uncompressed data, and the members are zipped again. A
 * few cases build their whole container directly instead: shared ZIP data, BIFF8 inside OLE2, or
 * ODS. Each entry pairs the file bytes with a text the import's error must contain.
 */
#include "support/hostile_workbooks.h"

#include <functional>
#include <stdexcept>

#include "support/biff_writer.h"
#include "support/raw_containers.h"
#include "support/zip_writer.h"

namespace test_support {
namespace {

const char* const kColumns[4] = {"ProgName(SateName)", "Fre(Longitude)", "SymbolRate(LocalFre1)",
                                 "Polar(LocalFre2)"};

// The text is inserted without escaping.
std::string TextCell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
std::string NumberCell(const std::string& ref, const std::string& number) {
  return "<c r=\"" + ref + "\"><v>" + number + "</v></c>";
}

// The header row's start tag is given, so that it can carry an attribute.
std::string ChannelRows(const std::string& headerStart = "<row r=\"1\">") {
  // Row 2 is a satellite (name, longitude, two local frequencies); row 3 is a TP with column A
  // left empty.
  return headerStart + TextCell("A1", kColumns[0]) + TextCell("B1", kColumns[1]) +
         TextCell("C1", kColumns[2]) + TextCell("D1", kColumns[3]) + "</row><row r=\"2\">" +
         TextCell("A2", "#Astra") + TextCell("B2", "19.2E") + NumberCell("C2", "9750") +
         NumberCell("D2", "10600") + "</row><row r=\"3\">" + NumberCell("B3", "11778") +
         NumberCell("C3", "27500") + TextCell("D3", "V") + "</row>";
}

XlsxLayout ChannelLayout() {
  XlsxLayout layout;
  layout.sheets = {{"Channels", ChannelRows(), "", ""}};
  // The cells all use inline strings, so this shared-strings part is referenced by none of them;
  // it exists for the cases that damage it.
  layout.sharedStrings = "<si><t>Astra</t></si>";
  return layout;
}

std::vector<RawMember> Deflated(const ZipMembers& members) {
  std::vector<RawMember> raw;
  // Every member is marked for deflate, including the shared strings and sheets.
  for (const auto& [name, data] : members) raw.emplace_back(name, data, true);
  return raw;
}

RawMember& Member(std::vector<RawMember>& members, const std::string& name) {
  for (RawMember& m : members) {
    if (m.name == name) return m;
  }
  // A missing part makes building the fixture throw, instead of silently damaging nothing.
  throw std::logic_error("no member " + name);
}

constexpr const char* kSheet1 = "xl/worksheets/sheet1.xml";
constexpr const char* kSharedStrings = "xl/sharedStrings.xml";

std::string Xlsx(const std::function<void(std::vector<RawMember>&)>& damage,
                 const RawZipOptions& options = {}) {
  std::vector<RawMember> members = Deflated(XlsxMembers(ChannelLayout()));
  // The damage lands on uncompressed data, and RawZip deflates and computes the CRC afterwards.
  // The container therefore stays consistent unless the damage sets crcFlip or claimedSize.
  damage(members);
  return RawZip(members, options);
}

std::string OverlappingMembers() {
  XlsxLayout layout = ChannelLayout();
  layout.sheets.push_back({"Copy", ChannelRows(), "", ""});
  std::size_t centralAt = 0;
  // centralAt receives where the directory starts, which ShareMemberData needs in order to walk
  // it.
  std::string zip = RawZip(Deflated(XlsxMembers(layout)), {}, &centralAt);
  // sheet2's directory entry now holds sheet1's local header offset, so two names start at one
  // offset.
  ShareMemberData(zip, centralAt, "xl/worksheets/sheet2.xml", kSheet1);
  return zip;
}

std::string XlsSheetOffsetInGlobals() {
  BiffStream header;
  for (std::uint16_t col = 0; col < 4; ++col) {
    // One record per header cell, all on row 0, for columns 0 to 3.
    header.Record(0x0204, U16(0) + U16(col) + U16(0) + Biff8String(kColumns[col]));
  }
  // No global records are given, so the BOF record (4 header bytes plus 16 payload bytes) is all
  // that precedes BOUNDSHEET.
  std::string stream = Biff8Workbook("", "Channels", header.bytes());
  // The BOUNDSHEET record follows the 20-byte BOF; its offset field opens it.
  stream.replace(20 + 4, 4, U32(0));
  // Written with the byte-level writer, which takes the stream exactly as patched.
  return RawOle2("Workbook", stream);
}

std::string OdsCellPastLastColumn() {
  // 16382 repeated empty cells fill columns 1 to 16382, so the four header cells land in columns
  // 16383 to 16386, two of them past 16384.
  std::string row = "<table:table-row><table:table-cell table:number-columns-repeated=\"16382\"/>";
  for (const char* column : kColumns) {
    row += "<table:table-cell office:value-type=\"string\"><text:p>" + std::string(column) +
           "</text:p></table:table-cell>";
  }
  row += "</table:table-row>";
  const std::string content =
      "<?xml version=\"1.0\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
      "<office:spreadsheet><table:table table:name=\"Channels\">" +
      row + "</table:table></office:spreadsheet></office:body></office:document-content>";
  // mimetype is stored uncompressed; content.xml is deflated.
  return RawZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                 {"content.xml", content, true}});
}

}  // namespace

std::vector<HostileWorkbook> HostileWorkbooks() {
  // 300 nested <r> elements, more than the 256 levels the expected error names.
  std::string deep = "<si>";
  for (int i = 0; i < 300; ++i) deep += "<r>";
  for (int i = 0; i < 300; ++i) deep += "</r>";
  deep += "</si>";
  return {
      {"dtd-in-sheet.xlsx", Xlsx([](auto& m) {
         std::string& sheet = Member(m, kSheet1).data;
         // The declaration goes immediately before the worksheet start tag.
         sheet.insert(sheet.find("<worksheet"), "<!DOCTYPE worksheet [<!ENTITY e \"x\">]>");
       }),
       "a document type declaration (DTD) is not allowed"},
      {"shared-strings-nested-deep.xlsx", Xlsx([&](auto& m) {
         std::string& sst = Member(m, kSharedStrings).data;
         sst.insert(sst.find("</sst>"), deep);
       }),
       "nested more than 256 deep"},
      {"shared-strings-cut-short.xlsx", Xlsx([](auto& m) {
         std::string& sst = Member(m, kSharedStrings).data;
         // Cut just before "Astra", which leaves the open si and t elements unclosed.
         sst.resize(sst.find("Astra"));
       }),
       "not well-formed"},
      {"crc-mismatch.xlsx", Xlsx([](auto& m) { Member(m, kSheet1).crcFlip = 0x10; }),
       "its CRC-32 does not match"},
      {"zip64-size-lie.xlsx",
       Xlsx([](auto& m) { Member(m, kSheet1).claimedSize = 100; }, {.zip64 = true, .comment = ""}),
       "it inflates to more than the 100 bytes its directory entry states"},
      {"overlapping-members.xlsx", OverlappingMembers(), "two members start at the same offset"},
      {"attribute-of-2-mib.xlsx", Xlsx([](auto& m) {
         std::string& sheet = Member(m, kSheet1).data;
         // 11 is the length of <row r="1">; 2 << 20 is 2 MiB of 'a' in one attribute value.
         sheet.replace(sheet.find("<row r=\"1\">"), 11,
                       "<row r=\"1\" x=\"" + std::string(2 << 20, 'a') + "\">");
       }),
       "runs on for more than 1 MiB"},
      {"xls-sheet-offset-in-globals.xls", XlsSheetOffsetInGlobals(),
       "is said to start at offset 0, inside the workbook globals"},
      {"ods-cell-past-last-column.ods", OdsCellPastLastColumn(),
       "a cell with a value lies past column 16384"},
  };
}

std::string WorkbookInflatingBeforeItsHeader(std::size_t before) {
  XlsxLayout layout = ChannelLayout();
  // The container and XML are otherwise sound; only the `before` spaces placed in the sheet's
  // before slot make the sheet inflate larger.
  layout.sheets[0].before = std::string(before, ' ');
  return RawZip(Deflated(XlsxMembers(layout)));
}

}  // namespace test_support
