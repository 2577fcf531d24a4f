/*
 * Turns channel tables into xlsx sheets of inline cells. It also builds the bytes the import is
 * expected to produce: HTML report blocks and a binary image of satellite and TP records. RowXml
 * picks each cell's type from its text. WriteChannelWorkbook writes the header as sheet row 1 and
 * the data rows from row 2, then hands the layout to WriteXlsx.
 */
#include "support/channel_workbook.h"

#include "support/zip_writer.h"
#include "workbook/text_util.h"

namespace test_support {
namespace {

// Only &, < and > are escaped, because the output goes into element text, never into an attribute.
std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool IsNumber(const std::string& text) {
  double value = 0;
  // A number must also hold no space or tab, so such a text becomes a text cell even where
  // ParseDouble accepts it.
  return workbook::ParseDouble(text, value) && text.find_first_of(" \t") == std::string::npos;
}

std::string RowXml(std::uint32_t row, const ChannelRow& cells) {
  // row is zero-based and the r attribute is one-based, so row 0 is written as r="1".
  std::string xml = "<row r=\"" + std::to_string(row + 1) + "\">";
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const std::string& text = cells[c];
    if (text.empty()) continue;
    const std::string ref =
        workbook::ColumnName(static_cast<std::uint32_t>(c)) + std::to_string(row + 1);
    // "=TRUE" is written as a boolean cell with value 1, and "=FALSE" with value 0.
    if (text == "=TRUE" || text == "=FALSE") {
      xml += "<c r=\"" + ref + "\" t=\"b\"><v>" + (text == "=TRUE" ? "1" : "0") + "</v></c>";
    } else if (text.rfind("=#", 0) == 0) {
      // substr(1) drops the "=", so "=#N/A" stores #N/A as the error value.
      xml += "<c r=\"" + ref + "\" t=\"e\"><v>" + EscapeXml(text.substr(1)) + "</v></c>";
    } else if (IsNumber(text)) {
      xml += "<c r=\"" + ref + "\"><v>" + text + "</v></c>";
    } else {
      // Empty texts were skipped above, so text[0] exists; "'123" is stored as the text 123.
      const std::string value = text[0] == '\'' ? text.substr(1) : text;
      xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
             EscapeXml(value) + "</t></is></c>";
    }
  }
  return xml + "</row>";
}

void Put16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

void WriteChannelWorkbook(const std::string& path, const std::vector<ChannelTable>& tables) {
  XlsxLayout layout;
  for (const auto& table : tables) {
    std::string rows = RowXml(0, table.header);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      rows += RowXml(static_cast<std::uint32_t>(r + 1), table.rows[r]);
    }
    // The dimension is always A1:D1, however many rows follow.
    layout.sheets.push_back({table.name, rows, "<dimension ref=\"A1:D1\"/>", ""});
  }
  WriteXlsx(path, layout);
}

std::string ReportBlock(int level, const std::string& message) {
  // Level 1 gives white on red with "Error:", level 2 black on yellow with "Warning:", and any
  // other level black on white with "Record:".
  const std::string background = level == 1 ? "#ff0000" : level == 2 ? "#FFE645" : "#ffffff";
  const std::string color = level == 1 ? "#ffffff" : "#000000";
  const std::string label = level == 1 ? "Error:" : level == 2 ? "Warning:" : "Record:";
  std::string onDisk;
  for (char c : message) {
    // Each newline in the message is written as \r\n, the same way the fixed template lines end in
    // \r\r\n.
    if (c == '\n') onDisk += '\r';
    onDisk += c;
  }
  return "<div style='text-align:center'>\r\r\n"
         "  <table style='background:#A4FDB6;border:1px solid #000000;width:800px' "
         "cellpadding='1px' "
         "cellspacing='1px'>\r\r\n"
         "    <tr>\r\r\n"
         "      <td style='width:800px;word-break:break-all;text-align:Left;background-color:" +
         background + ";color:" + color +
         ";font-size:15px;font-weight:bold;border:1px solid #000000;padding:2px' >\r\r\n"
         "        " +
         label + onDisk +
         "      </td>\r\r\n"
         "    </tr>\r\r\n"
         "  </table>\r\r\n"
         "</div><p>\r\r\n";
}

std::string ReportBytes(const std::vector<Entry>& entries) {
  std::string bytes;
  for (const auto& e : entries) bytes += ReportBlock(e.level, e.message);
  return bytes;
}

std::string ImageBytes(const std::vector<SatRecord>& satellites, const std::vector<TpRecord>& tps) {
  // Zero-filled image of 2048 bytes: the counts go at offsets 16 and 18, and the records start at
  // 32.
  std::string image(2048, '\0');
  image.replace(0, 4, "info");
  Put16(image, 16, static_cast<std::uint16_t>(satellites.size()));
  Put16(image, 18, static_cast<std::uint16_t>(tps.size()));
  std::size_t at = 32;
  for (const auto& s : satellites) {
    Put16(image, at, s.localFre1);
    Put16(image, at + 2, s.localFre2);
    // tpIndex takes the low 10 bits and tpCount the bits above: tpIndex 3 with tpCount 2 gives 3 |
    // 2048 = 0x0803.
    Put16(image, at + 4, static_cast<std::uint16_t>(s.tpIndex | (s.tpCount << 10)));
    // Up to 12 name bytes follow the three fields; a shorter name keeps the zero padding.
    image.replace(at + 6, std::min<std::size_t>(s.name.size(), 12), s.name.substr(0, 12));
    // Each satellite record is 18 bytes: three 16-bit fields plus the 12-byte name.
    at += 18;
  }
  for (const auto& t : tps) {
    // Bit 14 marks vertical polarisation: 11778 (0x2E02) with 'V' is stored as 0x6E02.
    Put16(image, at, static_cast<std::uint16_t>(t.fre | (t.polar == 'V' ? 0x4000 : 0)));
    Put16(image, at + 2, t.symbolRate);
    // TP records are 4 bytes each and follow the last satellite record directly.
    at += 4;
  }
  return image;
}

}  // namespace test_support
