/*
 * Reads the binary workbook format: BIFF records inside the workbook stream of an OLE container.
 * XlsWorkbook reads the globals substream once at open time (code page, date mode, formats, XF
 * records, the sheet list and the shared strings) into a Globals object and notes where that
 * substream ends. OpenSheet opens a fresh workbook stream for every cursor and first scans the
 * sheet with CellsInRowOrder. A sheet in row order is streamed by an XlsSheetCursor; any other
 * sheet is read whole once through SortedSheet, cached, and handed out as SortedRows. Cursors
 * share the finished Globals as const, so they can outlive the workbook.
 */
#include "workbook/xls_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "workbook/biff_records.h"
#include "workbook/error.h"
#include "workbook/number_formats.h"
#include "workbook/ole_container.h"
#include "workbook/sorted_rows.h"

namespace workbook {
namespace {

// A BOF version equal to this marks BIFF8; with any other version, strings are read as code-page
// bytes instead of UTF-16.
constexpr std::uint16_t kBiff8 = 0x0600;
// The BOF kind field must be kBofGlobals at the stream's start and kBofWorksheet at each sheet's
// offset.
constexpr std::uint16_t kBofGlobals = 0x0005;
constexpr std::uint16_t kBofWorksheet = 0x0010;

// What the globals substream says about the whole workbook.
struct Globals {
  // Overwritten from the first BOF before any other record is read; it chooses the string encoding
  // and the DIMENSIONS layout.
  bool biff8 = true;
  bool date1904 = false;
  CodePage codePage;
  std::vector<std::string> sst;
  // One entry per XF record, in file order, filled by FinishXfs at the globals' EOF; an XF index
  // past the end reads as no date.
  std::vector<DateKind> dateKinds;  // by XF index
};

struct SheetEntry {
  SheetInfo info;
  // The stream offset of the sheet's BOF, as BOUNDSHEET gives it; the cursor's constructor checks
  // it against the globals' end and the stream size.
  std::uint32_t offset;
};

// Cells collect in current_ until a cell of another row or the sheet's EOF arrives; FlushRow then
// moves the row to ready_ if it has cells, and Next hands ready_ out, so at most one finished row
// is buffered.
class XlsSheetCursor : public SheetCursor {
 public:
  // globalsEnd: where the workbook globals end; a sheet starts after them.
  // With inRowOrder false, rows are handed out in pieces as the cells come,
  // for SortedRows to put together.
  XlsSheetCursor(std::unique_ptr<OleStream> stream, std::shared_ptr<const Globals> globals,
                 const SheetEntry& sheet, std::uint64_t globalsEnd, bool inRowOrder = true)
      : stream_(std::move(stream)),
        reader_(*stream_),
        globals_(std::move(globals)),
        name_(sheet.info.name),
        inRowOrder_(inRowOrder) {
    const std::string at = "the sheet '" + name_ + "' is said to start at offset " +
                           std::to_string(sheet.offset) + ", ";
    // A sheet must start after the globals; with globals ending at 1200, an offset of 800 is
    // rejected.
    if (sheet.offset < globalsEnd) {
      ThrowDamaged(at + "inside the workbook globals (which end at offset " +
                   std::to_string(globalsEnd) + ")");
    }
    if (sheet.offset >= stream_->size()) {
      ThrowDamaged(at + "past the end of the workbook stream (" + std::to_string(stream_->size()) +
                   " bytes)");
    }
    reader_.Seek(sheet.offset);
    BiffRecord bof;
    // Bytes 2 and 3 of the BOF, little-endian, hold the substream kind; a BOF shorter than 4 bytes
    // counts as no worksheet.
    if (!reader_.Next(bof) || bof.type != biff::kBof || bof.data.size() < 4 ||
        (bof.data[2] | bof.data[3] << 8) != kBofWorksheet) {
      ThrowDamaged(at + "but no worksheet begins there (no worksheet BOF record)");
    }
    // Read ahead to the first row, so the dimensions are known.
    Pull();
  }

  // The constructor's Pull may already have filled ready_; once the sheet has ended and that row
  // is taken, every call returns false.
  bool Next(Row& row) override {
    while (!ready_ && !ended_) Pull();
    if (!ready_) return false;
    row = std::move(*ready_);
    ready_.reset();
    return true;
  }

  std::optional<ColumnSpan> DeclaredColumns() const override { return declared_; }

 private:
  // Reads records until a whole row is ready or the sheet ends.
  void Pull() {
    // A stream that runs out before the sheet's EOF is damage, so a cut-off file throws rather
    // than yielding a short sheet.
    while (!ready_ && !ended_) {
      if (!reader_.Next(record_)) {
        ThrowDamaged("the sheet '" + name_ + "' ends without an EOF record");
      }
      // A formula's text result longer than one record goes on in CONTINUE records.
      if (record_.type == biff::kString) reader_.JoinContinues(record_);
      HandleRecord();
    }
  }

  void HandleRecord() {
    BiffCursor c(record_);
    switch (record_.type) {
      // Records between a nested BOF and its EOF are skipped below, so a chart's records never
      // become cells; only the EOF at depth 0 ends the sheet and flushes its last row.
      case biff::kBof:  // an embedded substream (a chart) until its EOF
        ++nested_;
        return;
      case biff::kEof:
        if (nested_ > 0) {
          --nested_;
        } else {
          ended_ = true;
          FlushRow();
        }
        return;
      default:
        break;
    }
    if (nested_ > 0) return;
    switch (record_.type) {
      // The row range before the columns takes 8 bytes in BIFF8 and 4 earlier; the column end is
      // one past the last, so first 0 and end 5 give the span 0 to 4, while an empty or oversized
      // range leaves no hint.
      case biff::kDimensions: {
        if (globals_->biff8)
          c.Skip(8);
        else
          c.Skip(4);
        const std::uint16_t first = c.U16();
        const std::uint16_t end = c.U16();
        if (end > first && end <= kMaxColumns)
          declared_ = ColumnSpan{first, std::uint32_t(end - 1)};
        return;
      }
      case biff::kLabelSst: {
        const auto [row, col] = Position(c);
        c.U16();
        const std::uint32_t index = c.U32();
        // The index is checked against the strings actually read, not the count the SST record
        // claims.
        if (index >= globals_->sst.size()) {
          c.Fail("cell " + std::to_string(row + 1) + ":" + std::to_string(col + 1) +
                 " refers to shared string " + std::to_string(index) + ", past the end of the " +
                 std::to_string(globals_->sst.size()) + " shared strings");
        }
        Put(row, col, Cell::Text(globals_->sst[index]));
        return;
      }
      case biff::kLabel:
      case biff::kRString: {
        const auto [row, col] = Position(c);
        c.U16();
        Put(row, col,
            Cell::Text(globals_->biff8 ? c.Utf16String(true)
                                       : c.ByteString(true, globals_->codePage)));
        return;
      }
      case biff::kNumber: {
        const auto [row, col] = Position(c);
        const std::uint16_t xf = c.U16();
        Put(row, col, NumberCell(c.F64(), xf));
        return;
      }
      case biff::kRk: {
        const auto [row, col] = Position(c);
        const std::uint16_t xf = c.U16();
        Put(row, col, NumberCell(DecodeRk(c.U32()), xf));
        return;
      }
      case biff::kMulRk: {
        const auto [row, first] = Position(c);
        // After the row and first column come 6 bytes per cell (a 2-byte XF and a 4-byte RK) and a
        // 2-byte last column: 20 bytes left give (20 - 2) / 6 = 3 cells at columns first to first
        // + 2.
        if (c.left() < 2 || (c.left() - 2) % 6 != 0) c.Fail("its length does not fit its cells");
        const std::size_t count = (c.left() - 2) / 6;
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint16_t xf = c.U16();
          Put(row, first + static_cast<std::uint32_t>(i), NumberCell(DecodeRk(c.U32()), xf));
        }
        return;
      }
      case biff::kBoolErr: {
        const auto [row, col] = Position(c);
        c.U16();
        const std::uint8_t value = c.U8();
        const std::uint8_t isError = c.U8();
        // The second byte decides whether the first is an error code or a boolean.
        Put(row, col, isError ? Cell::ErrorCode(value) : Cell::Boolean(value != 0));
        return;
      }
      case biff::kFormula:
        HandleFormula(c);
        return;
      // A STRING record only counts right after a formula with a text result; its cell goes at
      // that formula's position, and any other STRING record is ignored.
      case biff::kString:
        if (pendingString_) {
          const auto [row, col] = *pendingString_;
          pendingString_.reset();
          Put(row, col,
              Cell::Text(globals_->biff8 ? c.Utf16String(true)
                                         : c.ByteString(true, globals_->codePage)));
        }
        return;
      default:
        return;
    }
  }

  // A formula cell by its cached result.
  void HandleFormula(BiffCursor& c) {
    // A text result is not in the FORMULA record: its position waits in pendingString_ for the
    // STRING record that follows, and an empty result makes no cell.
    const auto [row, col] = Position(c);
    const std::uint16_t xf = c.U16();
    const FormulaResult result = ReadFormulaResult(c);
    switch (result.kind) {
      case FormulaResult::Kind::Number:
        Put(row, col, NumberCell(result.number, xf));
        return;
      case FormulaResult::Kind::Text:
        pendingString_ = std::make_pair(row, col);
        return;  // text in the STRING record
      case FormulaResult::Kind::Boolean:
        Put(row, col, Cell::Boolean(result.value != 0));
        return;
      case FormulaResult::Kind::Error:
        Put(row, col, Cell::ErrorCode(result.value));
        return;
      case FormulaResult::Kind::Empty:
        return;
    }
  }

  // Row then column, 16 bits each, read in that order from the start of every cell record.
  std::pair<std::uint32_t, std::uint32_t> Position(BiffCursor& c) {
    const std::uint32_t row = c.U16();
    const std::uint32_t col = c.U16();
    return {row, col};
  }

  Cell NumberCell(double value, std::uint16_t xf) const {
    // The XF index picks the date kind; an XF of 40 in a workbook with 30 XF records gives a plain
    // number.
    const DateKind kind =
        xf < globals_->dateKinds.size() ? globals_->dateKinds[xf] : DateKind::None;
    if (kind != DateKind::None)
      return Cell::Date(OleDateFromSerial(value, globals_->date1904, kind));
    return Cell::Number(value);
  }

  void Put(std::uint32_t row, std::uint32_t col, Cell cell) {
    if (col >= kMaxColumns) {  // a value that no sheet can hold is damage, not a cell to drop
      ThrowDamaged("in the sheet '" + name_ + "' a cell lies past column " +
                   std::to_string(kMaxColumns) + " (record at offset " +
                   std::to_string(record_.offset) + ")");
    }
    // A new row index flushes the current row; in row order a lower index is damage, while out of
    // order each run of cells becomes its own row piece for SortedSheet to merge.
    if (!current_ || row != current_->index) {
      if (current_ && row < current_->index && inRowOrder_) {
        ThrowDamaged("in the sheet '" + name_ + "' a cell of row " + std::to_string(row + 1) +
                     " follows row " + std::to_string(current_->index + 1) + " (record at offset " +
                     std::to_string(record_.offset) + ")");
      }
      FlushRow();
      current_ = Row{row, {}};
    }
    // An empty cell still starts its row but stores nothing; a row left with no cells is dropped
    // by FlushRow.
    if (cell.type == CellType::Empty) return;
    auto& cells = current_->cells;
    // Cells in ascending columns are appended; any other goes in by binary search, and a column
    // already present keeps its first cell, so cells at 1 and 4 take a 2 between them but ignore a
    // second 4.
    if (cells.empty() || cells.back().column < col) {
      cells.push_back({col, std::move(cell)});
    } else {
      const auto at =
          std::lower_bound(cells.begin(), cells.end(), col,
                           [](const CellAt& x, std::uint32_t c) { return x.column < c; });
      if (at->column != col) cells.insert(at, {col, std::move(cell)});
    }
  }

  void FlushRow() {
    // Rows with no cells never reach the caller, as SheetCursor promises.
    if (current_ && !current_->cells.empty()) ready_ = std::move(current_);
    current_.reset();
  }

  std::unique_ptr<OleStream> stream_;
  // Built from *stream_, which works only because stream_ is declared, and so initialised, before
  // it.
  BiffRecordReader reader_;
  std::shared_ptr<const Globals> globals_;  // shared: the cursor may outlive its workbook
  std::string name_;
  BiffRecord record_;
  std::optional<Row> current_;
  std::optional<Row> ready_;
  std::optional<ColumnSpan> declared_;
  // The position of a formula whose text waits in the next STRING record.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pendingString_;
  // Depth of embedded substreams such as charts; cells are taken only at depth 0.
  int nested_ = 0;
  bool ended_ = false;
  bool inRowOrder_;
};

// True when the cells of the sheet at offset come row by row, as Excel
// writes them; report generators may write them a column at a time. Only
// record headers and row numbers are looked at.
bool CellsInRowOrder(OleStream& stream, std::uint64_t offset) {
  if (offset >= stream.size()) return true;  // the sheet's cursor says what is wrong
  BiffRecordReader reader(stream);
  reader.Seek(offset);
  BiffRecord record;
  std::uint32_t last = 0;
  // The sheet's own BOF raises the depth to 1, so only cells at depth 1 are counted, and its EOF
  // returning the depth to 0 ends the scan.
  int depth = 0;
  while (reader.Next(record)) {
    switch (record.type) {
      case biff::kBof:
        ++depth;
        continue;
      case biff::kEof:
        if (--depth == 0) return true;
        continue;
      case biff::kNumber:
      case biff::kRk:
      case biff::kMulRk:
      case biff::kLabelSst:
      case biff::kLabel:
      case biff::kRString:
      case biff::kBoolErr:
      case biff::kFormula:
        break;
      default:
        continue;
    }
    if (depth != 1 || record.data.size() < 2) continue;
    // Every counted cell record starts with its row, 16 bits little-endian; any drop, such as row
    // 5 after row 7, means the cells are not in row order.
    const std::uint32_t row = record.data[0] | (record.data[1] << 8);
    if (row < last) return false;
    last = row;
  }
  // A stream that ends without the sheet's EOF counts as in order; the cursor then reports the
  // missing EOF.
  return true;
}

class XlsWorkbook : public Workbook {
 public:
  // The globals are read through a stream of their own; each sheet cursor later opens another.
  explicit XlsWorkbook(std::shared_ptr<const ByteSource> source) : source_(std::move(source)) {
    auto stream = OleStream::OpenWorkbookStream(source_);
    BiffRecordReader reader(*stream);
    BiffRecord record;
    if (!reader.Next(record) || record.type != biff::kBof) {
      if (record.type == biff::kBofBiff2 || record.type == biff::kBofBiff3 ||
          record.type == biff::kBofBiff4) {
        throw Error(Error::Kind::Unsupported, "Excel 2, 3 and 4 workbooks are not read");
      }
      ThrowDamaged("the workbook stream does not start with a BOF record");
    }
    {
      BiffCursor c(record);
      const std::uint16_t version = c.U16();
      const std::uint16_t kind = c.U16();
      // The version read here decides how every later string in the globals and sheets is decoded.
      globals_->biff8 = version == kBiff8;
      if (kind != kBofGlobals) {
        throw Error(Error::Kind::Unsupported, "Excel 4 workbooks and single sheets are not read");
      }
    }
    ReadGlobals(reader);
    // The position after the globals' EOF; sheet offsets before it are rejected by the cursor.
    globalsEnd_ = stream->tell();
  }

  const std::vector<SheetInfo>& Sheets() const override { return sheetInfos_; }

  // The row-order scan runs once per sheet and its result is kept; a sheet out of order is read
  // whole once and later opens share its sorted rows, while sheets in order are streamed afresh on
  // each call.
  std::unique_ptr<SheetCursor> OpenSheet(std::size_t index) override {
    if (index >= sheets_.size()) throw std::out_of_range("sheet index");
    std::shared_ptr<const SortedSheet>& sorted = sortedSheets_[index];
    if (!sorted) {
      auto known = inRowOrder_.find(index);
      if (known == inRowOrder_.end()) {
        known = inRowOrder_
                    .emplace(index, CellsInRowOrder(*OleStream::OpenWorkbookStream(source_),
                                                    sheets_[index].offset))
                    .first;
      }
      const bool inRowOrder = known->second;
      auto cursor =
          std::make_unique<XlsSheetCursor>(OleStream::OpenWorkbookStream(source_), globals_,
                                           sheets_[index], globalsEnd_, inRowOrder);
      if (inRowOrder) return cursor;
      sorted = SortedSheet::Read(*cursor);
    }
    return std::make_unique<SortedRows>(sorted);
  }

 private:
  // FORMAT and XF records are only collected here and matched at EOF, so their order in the file
  // does not matter.
  void ReadGlobals(BiffRecordReader& reader) {
    std::vector<std::uint16_t> xfFormats;
    std::map<std::uint16_t, DateKind> customDates;
    BiffRecord record;
    while (true) {
      if (!reader.Next(record, true))
        ThrowDamaged("the workbook stream ends before its globals do");
      BiffCursor c(record);
      switch (record.type) {
        case biff::kEof:
          FinishXfs(xfFormats, customDates);
          return;
        case biff::kFilePass:
          // Encrypted records cannot be parsed, so the workbook is refused as a whole.
          throw Error(Error::Kind::Unsupported, "the workbook is protected with a password");
        case biff::kCodePage:
          globals_->codePage.Set(c.U16());
          break;
        case biff::kDateMode:
          // Only the value 1 selects the 1904 date system; any other value keeps 1900.
          globals_->date1904 = c.U16() == 1;
          break;
        case biff::kFormat: {
          const std::uint16_t id = c.U16();
          // A damaged format is not worth the workbook: its cells show as
          // the general format does.
          try {
            const std::string code =
                globals_->biff8 ? c.Utf16String(true) : c.ByteString(false, globals_->codePage);
            customDates[id] = DateKindOfCode(code);
          } catch (const Error&) {
            customDates[id] = DateKind::None;
          }
          break;
        }
        case biff::kXf:
          // The first field is skipped; the second is the format id, and each XF record takes the
          // next XF index.
          c.U16();
          xfFormats.push_back(c.U16());
          break;
        case biff::kBoundSheet:
          ReadBoundSheet(c);
          break;
        case biff::kSst:
          ReadSst(c);
          break;
        default:
          break;
      }
    }
  }

  void ReadBoundSheet(BiffCursor& c) {
    const std::uint32_t offset = c.U32();
    c.U8();  // visibility: hidden sheets are read like any other
    const std::uint8_t type = c.U8();
    std::string name =
        globals_->biff8 ? c.Utf16String(false) : c.ByteString(false, globals_->codePage);
    // Only type 0 is kept, so sheet indexes count worksheets alone, and sheets_ and sheetInfos_
    // stay parallel.
    if (type != 0) return;  // chart, macro or module sheet
    sheets_.push_back({{name}, offset});
    sheetInfos_.push_back({std::move(name)});
  }

  void ReadSst(BiffCursor& c) {
    c.U32();  // total references
    const std::uint32_t unique = c.U32();
    // The count is the file's claim: strings are read while the record has
    // bytes, never allocated ahead from the count.
    for (std::uint32_t i = 0; i < unique && c.left() > 0; ++i) {
      globals_->sst.push_back(c.Utf16String(true));
    }
  }

  void FinishXfs(const std::vector<std::uint16_t>& xfFormats,
                 const std::map<std::uint16_t, DateKind>& customDates) {
    // A custom FORMAT overrides the built-in of the same id; an XF using format 14 with no FORMAT
    // 14 falls back to DateKindOfBuiltIn(14).
    for (const std::uint16_t id : xfFormats) {
      const auto custom = customDates.find(id);
      globals_->dateKinds.push_back(custom != customDates.end() ? custom->second
                                                                : DateKindOfBuiltIn(id));
    }
  }

  std::shared_ptr<const ByteSource> source_;
  // Writable only here, while the constructor fills it; cursors receive it as const after it is
  // complete.
  std::shared_ptr<Globals> globals_ = std::make_shared<Globals>();
  std::uint64_t globalsEnd_ = 0;
  std::map<std::size_t, bool> inRowOrder_;  // by sheet index, once looked at
  std::map<std::size_t, std::shared_ptr<const SortedSheet>> sortedSheets_;  // read out of order
  std::vector<SheetEntry> sheets_;
  std::vector<SheetInfo> sheetInfos_;
};

}  // namespace

// All globals are read in the constructor, so a damaged or unsupported file fails here, before any
// sheet is opened.
std::unique_ptr<Workbook> OpenXls(std::shared_ptr<const ByteSource> source) {
  return std::make_unique<XlsWorkbook>(std::move(source));
}

}  // namespace workbook
