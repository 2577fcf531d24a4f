/*
 * Reads an OpenDocument spreadsheet from its content.xml. OdsWorkbook looks for encryption entries
 * in the manifest, then parses content.xml once with TableNamesHandler to list the sheet names.
 * Each OpenSheet parses content.xml again from its start: OdsSheetHandler counts the spreadsheet's
 * tables with SpreadsheetDepth, just as the names were counted, so position n is the nth name. It
 * turns the rows of the wanted table into Rows in its RowQueue, which RowPump hands out while the
 * parser runs chunk by chunk. A cell's value comes from its office value attributes, its text from
 * its top-level paragraphs.
 */
#include "workbook/ods_reader.h"

#include <cstdlib>

#include "workbook/error.h"
#include "workbook/expat_parser.h"
#include "workbook/number_formats.h"
#include "workbook/row_pump.h"
#include "workbook/text_util.h"

namespace workbook {
namespace {

constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExtNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr const char* kContent = "content.xml";
// Cells a sheet may give out through repetition before it counts as hostile.
constexpr std::uint64_t kMaxRepeatedCells = std::uint64_t{1} << 26;
constexpr std::size_t kMaxTextBytes = 1 << 20;

std::uint32_t RepeatCount(const XmlAttributes& a, std::string_view name) {
  const char* text = a.Get(name, kTableNs);
  std::uint64_t n = 0;
  if (text != nullptr) ReadWholeNumber(text, n);
  // A missing or zero count means one; larger ones are clamped to kMaxRows, for columns as well as
  // rows, and later steps clip them further.
  if (n == 0) return 1;
  return n > kMaxRows ? kMaxRows : static_cast<std::uint32_t>(n);
}

// "PT12H30M15.5S" (a time of day) to a fraction of a day.
bool DayFractionFromDuration(std::string_view text, double& out) {
  // Only the time part of an ISO 8601 duration is read: "P1DT2H" and a bare "PT" fail.
  if (text.size() < 3 || text.substr(0, 2) != "PT") return false;
  text.remove_prefix(2);
  double total = 0;
  while (!text.empty()) {
    double value = 0;
    const std::size_t used = ReadDouble(text, value);
    // Each number must be followed by a unit letter; a number ending the text fails.
    if (used == 0 || used >= text.size()) return false;
    switch (text[used]) {
      case 'H':
        total += value * 3600;
        break;
      case 'M':
        total += value * 60;
        break;
      case 'S':
        total += value;
        break;
      default:
        return false;
    }
    // Units may come in any order or repeat and are summed: "PT12H30M15.5S" is 45015.5 seconds,
    // 0.52101 of a day.
    text.remove_prefix(used + 1);
  }
  out = total / 86400.0;
  return true;
}

// Lists the tables of content.xml without keeping their cells.
// Tells the tables of the spreadsheet (children of office:spreadsheet) from
// tables nested deeper, e.g. in a drawing inside a cell.
class SpreadsheetDepth {
 public:
  // Call at every element start; true for a table of the spreadsheet.
  bool StartIsSheet(std::string_view ns, std::string_view local) {
    ++depth_;
    // spreadsheet_ keeps the depth of office:spreadsheet; a table counts only one level below it.
    if (ns == kOfficeNs && local == "spreadsheet") spreadsheet_ = depth_;
    return ns == kTableNs && local == "table" && spreadsheet_ > 0 && depth_ == spreadsheet_ + 1;
  }
  // Call at every element end; true when a table of the spreadsheet ends.
  bool EndIsSheet(std::string_view ns, std::string_view local) {
    // Tested before depth_ drops, so the end tag is checked at the depth its start tag had.
    const bool sheet = ns == kTableNs && local == "table" && depth_ == spreadsheet_ + 1;
    --depth_;
    return sheet;
  }

 private:
  int depth_ = 0;
  int spreadsheet_ = 0;
};

class TableNamesHandler : public XmlHandler {
 public:
  std::vector<SheetInfo> sheets;
  void StartElement(std::string_view ns, std::string_view local, const XmlAttributes& a) override {
    if (depth_.StartIsSheet(ns, local)) {
      const char* name = a.Get("name", kTableNs);
      // A table without a name gets an empty one, so positions stay aligned with the count in
      // OdsSheetHandler.
      sheets.push_back({name != nullptr ? name : ""});
    }
  }
  void EndElement(std::string_view ns, std::string_view local) override {
    depth_.EndIsSheet(ns, local);
  }

 private:
  SpreadsheetDepth depth_;
};

// The rows of the table at one position in content.xml.
class OdsSheetHandler : public XmlHandler {
 public:
  explicit OdsSheetHandler(std::size_t table) : wanted_(table) {}
  RowQueue ready;
  ExpatParser* stream = nullptr;

  void StartElement(std::string_view ns, std::string_view local, const XmlAttributes& a) override {
    if (depth_.StartIsSheet(ns, local)) {
      // Every spreadsheet table advances tableIndex_, wanted or not, so the count matches the list
      // of names.
      inTable_ = tableIndex_++ == wanted_;
      return;
    }
    if (!inTable_) return;
    if (inCell_) {
      // cellDepth_ counts elements open inside the cell: 1 is a direct child such as a paragraph,
      // 0 is back at the cell itself.
      ++cellDepth_;
      if (ns == kTextNs && local == "p" && cellDepth_ == 1) {
        // Paragraphs after the first are joined with a line feed: paragraphs "a" and "b" give
        // "a\nb".
        if (paragraphs_++ > 0) Append("\n");
        inParagraph_ = true;
      } else if (inParagraph_ && ns == kTextNs) {
        if (local == "s") {
          const char* c = a.Get("c", kTextNs);
          std::uint64_t n = 1;
          if (c != nullptr) ReadWholeNumber(c, n);
          // text:s stands for c spaces, one when c is absent; at most 1024 are written for one
          // element.
          Append(std::string(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1024)), ' '));
        } else if (local == "tab") {
          Append("\t");
        } else if (local == "line-break") {
          Append("\n");
        }
      } else if (ns == kOfficeNs && local == "annotation") {
        inParagraph_ = false;  // a comment's text is not the cell's
      }
      return;
    }
    if (ns != kTableNs) return;
    if (local == "table-row") {
      rowRepeat_ = RepeatCount(a, "number-rows-repeated");
      // The row's index is rowIndex_, which already counts the repeats of earlier rows; each row
      // starts again at column 0.
      row_ = Row{rowIndex_, {}};
      column_ = 0;
    } else if (local == "table-cell" || local == "covered-table-cell") {
      // A covered cell is read like any other, so it takes up its columns.
      StartCell(a);
    }
  }

  void EndElement(std::string_view ns, std::string_view local) override {
    if (depth_.EndIsSheet(ns, local)) {
      inTable_ = false;
      return;
    }
    if (!inTable_) return;
    if (inCell_) {
      // Depth 0 means this end tag closes the cell itself.
      if (cellDepth_ == 0) {
        EndCell();
      } else {
        if (ns == kTextNs && local == "p" && cellDepth_ == 1) inParagraph_ = false;
        --cellDepth_;
      }
      return;
    }
    if (ns == kTableNs && local == "table-row") EndRow();
  }

  void Text(std::string_view text) override {
    if (inParagraph_) Append(text);
  }

 private:
  void Append(std::string_view text) {
    if (text_.size() + text.size() > kMaxTextBytes) {
      // Checked before each piece is appended, so text_ never grows past the limit.
      throw Error(Error::Kind::TooLarge, "a cell text longer than 1 MiB");
    }
    text_.append(text);
  }

  void StartCell(const XmlAttributes& a) {
    inCell_ = true;
    cellDepth_ = 0;
    paragraphs_ = 0;
    text_.clear();
    cellRepeat_ = RepeatCount(a, "number-columns-repeated");
    const char* type = a.Get("value-type", kOfficeNs);
    // The attributes are copied into members because MakeCell runs at the end tag, where only
    // these copies are at hand.
    type_ = type != nullptr ? type : "";
    value_ = Attribute(a, "value");
    dateValue_ = Attribute(a, "date-value");
    timeValue_ = Attribute(a, "time-value");
    booleanValue_ = Attribute(a, "boolean-value");
    stringValue_ = Attribute(a, "string-value");
    // Kept apart from stringValue_, so an empty string-value is told from an absent one.
    hasStringValue_ = a.Get("string-value", kOfficeNs) != nullptr;
    isFormula_ = a.Get("formula", kTableNs) != nullptr;
    const char* calcType = a.Get("value-type", kCalcExtNs);
    isErrorResult_ = calcType != nullptr && std::string_view(calcType) == "error";
  }

  static std::string Attribute(const XmlAttributes& a, std::string_view name) {
    const char* value = a.Get(name, kOfficeNs);
    return value != nullptr ? value : "";
  }

  Cell MakeCell() const {
    // Checked before the value type, so it wins over whatever type the cell states; the code is
    // read from the cell's text.
    if (isErrorResult_) return Cell::ErrorCode(ErrorCodeFromText(text_));
    if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
      double number = 0;
      // The number comes only from office:value, never from the shown text; a failure quotes at
      // most 40 characters of it.
      if (!ParseDouble(value_, number))
        stream->Fail("a number cell holds '" + value_.substr(0, 40) + "'");
      // LibreOffice keeps a formula's truth value as a number shown as TRUE
      // or FALSE; it is the boolean that Excel stores.
      if (isFormula_ && ((number == 1 && text_ == "TRUE") || (number == 0 && text_ == "FALSE"))) {
        return Cell::Boolean(number != 0);
      }
      return Cell::Number(number);
    }
    if (type_ == "date") {
      double date = 0;
      if (!OleDateFromIso(dateValue_, date))
        stream->Fail("'" + dateValue_.substr(0, 40) + "' is no date");
      return Cell::Date(date);
    }
    if (type_ == "time") {
      double fraction = 0;
      if (!DayFractionFromDuration(timeValue_, fraction)) {
        stream->Fail("'" + timeValue_.substr(0, 40) + "' is no time");
      }
      return Cell::Date(fraction);
    }
    if (type_ == "boolean") return Cell::Boolean(booleanValue_ == "true");
    // string-value, when present, wins over the paragraph text, even when empty.
    if (type_ == "string") return Cell::Text(hasStringValue_ ? stringValue_ : text_);
    // No value type: an empty cell, or a formula whose result is an error.
    if (isFormula_ && !text_.empty()) return Cell::ErrorCode(ErrorCodeFromText(text_));
    return {};
  }

  void EndCell() {
    inCell_ = inParagraph_ = false;
    Cell cell = MakeCell();
    const std::uint32_t first = column_;
    const std::uint64_t end = std::uint64_t{column_} + cellRepeat_;
    // Example: column_ 3 and a repeat of 4 give columns 3 to 6 and column_ 7; column_ never passes
    // kMaxColumns.
    column_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, kMaxColumns));
    if (cell.type == CellType::Empty) return;
    // Empty cells may run to the edge of the sheet (and LibreOffice writes
    // them so); a value past it is damage, not a column to leave out.
    if (end > kMaxColumns) {
      stream->Fail("a cell with a value lies past column " + std::to_string(kMaxColumns) +
                   ", the last a sheet can hold");
    }
    // One copy of the cell for each repeated column.
    for (std::uint32_t c = first; c < column_; ++c) row_.cells.push_back({c, cell});
  }

  void EndRow() {
    // Only a row with values past the last row fails; empty rows there are clipped away below.
    if (!row_.cells.empty() && std::uint64_t{rowIndex_} + rowRepeat_ > kMaxRows) {
      stream->Fail("a row with values lies past row " + std::to_string(kMaxRows) +
                   ", the last a sheet can hold");
    }
    const std::uint32_t repeat = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(rowRepeat_, kMaxRows - std::min(rowIndex_, kMaxRows)));
    if (!row_.cells.empty() && repeat > 0) {
      cellsGiven_ += std::uint64_t{repeat} * row_.cells.size();
      // Counts cells after repetition: a row of 1,000 cells repeated 100,000 times gives
      // 100,000,000, above 67,108,864, and is refused.
      if (cellsGiven_ > kMaxRepeatedCells) {
        throw Error(Error::Kind::TooLarge, "the sheet repeats its cells more than " +
                                               std::to_string(kMaxRepeatedCells) + " times");
      }
      ready.Push(std::move(row_), repeat);
      // The first rows one by one (a header costs one row); then chunks.
      if (++rowsGiven_ <= 8) stream->Suspend();
    }
    row_ = Row{};
    // Empty rows advance rowIndex_ by their repeat too, so later rows keep their indexes.
    rowIndex_ = std::min<std::uint32_t>(rowIndex_ + repeat, kMaxRows);
  }

  const std::size_t wanted_;
  std::size_t tableIndex_ = 0;
  SpreadsheetDepth depth_;
  bool inTable_ = false;
  bool inCell_ = false;
  bool inParagraph_ = false;
  int cellDepth_ = 0;
  int paragraphs_ = 0;
  std::uint32_t rowIndex_ = 0;
  std::uint32_t rowRepeat_ = 1;
  std::uint32_t column_ = 0;
  std::uint32_t cellRepeat_ = 1;
  std::uint64_t cellsGiven_ = 0;
  int rowsGiven_ = 0;
  Row row_;
  std::string type_, value_, dateValue_, timeValue_, booleanValue_, stringValue_, text_;
  bool hasStringValue_ = false;
  bool isFormula_ = false;
  bool isErrorResult_ = false;
};

class OdsSheetCursor : public SheetCursor {
 public:
  OdsSheetCursor(const ZipArchive& zip, std::size_t table)
      : handler_(table), pump_(handler_.ready) {
    const auto index = zip.Find(kContent);
    if (!index) ThrowDamaged("the part 'content.xml' is missing from the workbook");
    auto stream = std::make_unique<ExpatParser>(zip.OpenMember(*index, kContent), handler_);
    // Set before Start, since Start already parses and the handler may call Fail or Suspend on the
    // stream.
    handler_.stream = stream.get();
    pump_.Start(std::move(stream));
  }
  bool Next(Row& row) override { return pump_.Next(row); }

 private:
  OdsSheetHandler handler_;
  RowPump pump_;
};

class OdsWorkbook : public Workbook {
 public:
  explicit OdsWorkbook(std::unique_ptr<ZipArchive> zip) : zip_(std::move(zip)) {
    // A document saved with a password has its parts encrypted; the
    // manifest says so for each of them.
    if (const auto manifest = zip_->ReadSmall("META-INF/manifest.xml", 1 << 20);
        manifest && manifest->find("encryption-data") != std::string::npos) {
      throw Error(Error::Kind::Unsupported, "the workbook is protected with a password");
    }
    const auto index = zip_->Find(kContent);
    if (!index) ThrowDamaged("the part 'content.xml' is missing from the workbook");
    TableNamesHandler handler;
    // All of content.xml is parsed here, though only the names of its tables are kept.
    ExpatParser(zip_->OpenMember(*index, kContent), handler).ParseAll();
    sheets_ = std::move(handler.sheets);
  }
  const std::vector<SheetInfo>& Sheets() const override { return sheets_; }
  std::unique_ptr<SheetCursor> OpenSheet(std::size_t index) override {
    if (index >= sheets_.size()) throw std::out_of_range("sheet index");
    return std::make_unique<OdsSheetCursor>(*zip_, index);
  }

 private:
  std::unique_ptr<ZipArchive> zip_;
  std::vector<SheetInfo> sheets_;
};

}  // namespace

std::unique_ptr<Workbook> OpenOds(std::unique_ptr<ZipArchive> zip) {
  return std::make_unique<OdsWorkbook>(std::move(zip));
}

}  // namespace workbook
