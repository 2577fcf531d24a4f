#include "workbook/biff_worksheet_reader.h"

#include <optional>
#include <utility>

#include "workbook/biff_records.h"
#include "workbook/error.h"
#include "workbook/number_formats.h"
#include "workbook/ole_container.h"
#include "workbook/sorted_rows.h"

namespace workbook {
namespace {

constexpr std::uint16_t kBofWorksheet = 0x0010;
constexpr std::uint16_t kBofWorkbook = 0x0100;  // Excel 4: a bundle of sheets

// Records of these versions that the sheet reads; the later versions' cell
// records carry an XF index, BIFF2's carry the format in their attributes.
namespace biff2 {
constexpr std::uint16_t kInteger = 0x0002;
constexpr std::uint16_t kNumber = 0x0003;
constexpr std::uint16_t kLabel = 0x0004;
constexpr std::uint16_t kBoolErr = 0x0005;
constexpr std::uint16_t kString = 0x0007;
constexpr std::uint16_t kFormat = 0x001E;  // BIFF2 and 3: numbered by their order
constexpr std::uint16_t kFormula3 = 0x0206;
constexpr std::uint16_t kFormula4 = 0x0406;
constexpr std::uint16_t kXf3 = 0x0243;
constexpr std::uint16_t kXf4 = 0x0443;
}  // namespace biff2

// The whole file as one record stream.
std::unique_ptr<OleStream> WholeFile(const std::shared_ptr<const ByteSource>& source) {
  return std::make_unique<OleStream>(source, std::vector<OleStream::Extent>{{0, source->size()}},
                                     source->size());
}

// What the records before the cells say: code page, date system, formats.
struct SheetFormats {
  bool date1904 = false;
  CodePage codePage;
  std::vector<DateKind> formats;         // by format index: the FORMAT records in file order
  std::vector<std::uint16_t> xfFormats;  // BIFF3/4: format index by XF

  // Excel 2 to 4 have no built-in formats: an index past the file's own
  // list is no date (BIFF8's built-in ids mean nothing here).
  DateKind KindOfFormat(std::uint16_t index) const {
    return index < formats.size() ? formats[index] : DateKind::None;
  }
};

// Hands out each cell as a row of its own, in file order, for SortedRows.
class BiffWorksheetCursor : public SheetCursor {
 public:
  BiffWorksheetCursor(const std::shared_ptr<const ByteSource>& source, const SheetFormats& formats)
      : stream_(WholeFile(source)), reader_(*stream_), formats_(formats) {
    reader_.Next(record_);  // the BOF, checked when the workbook was opened
  }

  bool Next(Row& row) override {
    while (reader_.Next(record_)) {
      if (record_.type == biff::kEof) return false;
      BiffCursor c(record_);
      if (std::optional<CellAt> cell = ReadCell(c)) {
        row.index = position_.first;
        row.cells.assign(1, std::move(*cell));
        return true;
      }
    }
    ThrowDamaged("the worksheet ends without an EOF record");
  }

 private:
  std::optional<CellAt> ReadCell(BiffCursor& c) {
    switch (record_.type) {
      case biff2::kInteger: {
        const std::uint16_t format = Biff2Format(c);
        return Number(format, c.U16());
      }
      case biff2::kNumber: {
        const std::uint16_t format = Biff2Format(c);
        return Number(format, c.F64());
      }
      case biff2::kLabel: {
        Biff2Format(c);
        return Put(Cell::Text(c.ByteString(false, formats_.codePage)));
      }
      case biff2::kBoolErr:
        Biff2Format(c);
        return BoolErr(c);
      case biff::kFormula: {
        const std::uint16_t format = Biff2Format(c);
        return Formula(c, format);
      }
      case biff2::kString:
      case biff::kString: {
        if (!pendingText_) return std::nullopt;
        pendingText_ = false;
        const bool wideLength = record_.type == biff::kString;
        return Put(Cell::Text(c.ByteString(wideLength, formats_.codePage)));
      }
      case biff::kNumber: {
        const std::uint16_t format = XfFormat(c);
        return Number(format, c.F64());
      }
      case biff::kRk: {
        const std::uint16_t format = XfFormat(c);
        return Number(format, DecodeRk(c.U32()));
      }
      case biff::kLabel:
        XfFormat(c);
        return Put(Cell::Text(c.ByteString(true, formats_.codePage)));
      case biff::kBoolErr:
        XfFormat(c);
        return BoolErr(c);
      case biff2::kFormula3:
      case biff2::kFormula4: {
        const std::uint16_t format = XfFormat(c);
        return Formula(c, format);
      }
      default:
        return std::nullopt;
    }
  }

  // Reads the cell's position and BIFF2 attributes; gives the format index.
  std::uint16_t Biff2Format(BiffCursor& c) {
    ReadPosition(c);
    c.U8();
    const std::uint16_t format = c.U8() & 0x3F;
    c.U8();
    return format;
  }
  // Reads the cell's position and XF index; gives the XF's format index.
  std::uint16_t XfFormat(BiffCursor& c) {
    ReadPosition(c);
    const std::uint16_t xf = c.U16();
    return xf < formats_.xfFormats.size() ? formats_.xfFormats[xf] : 0;
  }
  void ReadPosition(BiffCursor& c) {
    position_.first = c.U16();
    position_.second = c.U16();
  }

  std::optional<CellAt> Put(Cell cell) {
    if (position_.second >= kMaxColumns) {
      ThrowDamaged("a cell lies past column " + std::to_string(kMaxColumns) +
                   " (record at offset " + std::to_string(record_.offset) + ")");
    }
    return CellAt{position_.second, std::move(cell)};
  }
  std::optional<CellAt> Number(std::uint16_t format, double value) {
    const DateKind kind = formats_.KindOfFormat(format);
    return Put(kind == DateKind::None
                   ? Cell::Number(value)
                   : Cell::Date(OleDateFromSerial(value, formats_.date1904, kind)));
  }
  std::optional<CellAt> BoolErr(BiffCursor& c) {
    const std::uint8_t value = c.U8();
    return Put(c.U8() != 0 ? Cell::ErrorCode(value) : Cell::Boolean(value != 0));
  }
  std::optional<CellAt> Formula(BiffCursor& c, std::uint16_t format) {
    const FormulaResult result = ReadFormulaResult(c);
    switch (result.kind) {
      case FormulaResult::Kind::Number:
        return Number(format, result.number);
      case FormulaResult::Kind::Text:
        pendingText_ = true;  // the STRING record that follows holds it
        return std::nullopt;
      case FormulaResult::Kind::Boolean:
        return Put(Cell::Boolean(result.value != 0));
      case FormulaResult::Kind::Error:
        return Put(Cell::ErrorCode(result.value));
      case FormulaResult::Kind::Empty:
        break;
    }
    return std::nullopt;
  }

  std::unique_ptr<OleStream> stream_;
  BiffRecordReader reader_;
  const SheetFormats& formats_;
  BiffRecord record_;
  std::pair<std::uint32_t, std::uint32_t> position_;
  bool pendingText_ = false;
};

class BiffWorksheet : public Workbook {
 public:
  explicit BiffWorksheet(std::shared_ptr<const ByteSource> source) : source_(std::move(source)) {
    auto stream = WholeFile(source_);
    BiffRecordReader reader(*stream);
    BiffRecord record;
    reader.Next(record);
    BiffCursor bof(record);
    bof.U16();  // version
    const std::uint16_t kind = bof.U16();
    if (kind == kBofWorkbook) {
      throw Error(Error::Kind::Unsupported, "Excel 4 workbooks (bundles of sheets) are not read");
    }
    if (kind != kBofWorksheet) {
      throw Error(Error::Kind::Unsupported,
                  "the file is an Excel 2, 3 or 4 chart or macro sheet, not a worksheet");
    }
    ReadFormats(reader, record);
  }

  const std::vector<SheetInfo>& Sheets() const override { return sheets_; }
  std::unique_ptr<SheetCursor> OpenSheet(std::size_t index) override {
    if (index >= sheets_.size()) throw std::out_of_range("sheet index");
    // The file is small (at most 16,384 rows): its cells are sorted whole, once.
    if (!sorted_) {
      BiffWorksheetCursor raw(source_, formats_);
      sorted_ = SortedSheet::Read(raw);
    }
    return std::make_unique<SortedRows>(sorted_);
  }

 private:
  void ReadFormats(BiffRecordReader& reader, BiffRecord& record) {
    while (reader.Next(record) && record.type != biff::kEof) {
      BiffCursor c(record);
      switch (record.type) {
        case biff::kFilePass:
          throw Error(Error::Kind::Unsupported, "the workbook is protected with a password");
        case biff::kCodePage:
          formats_.codePage.Set(c.U16());
          break;
        case biff::kDateMode:
          formats_.date1904 = c.U16() == 1;
          break;
        case biff2::kFormat:  // numbered by their order in the file
          formats_.formats.push_back(DateKindOf(c));
          break;
        case biff::kFormat:  // BIFF4: two unused bytes first, numbered by order too
          c.U16();
          formats_.formats.push_back(DateKindOf(c));
          break;
        case biff2::kXf3:
        case biff2::kXf4:
          c.U8();  // font
          formats_.xfFormats.push_back(c.U8());
          break;
        default:
          break;
      }
    }
  }

  // A damaged format costs only its cells' formatting.
  DateKind DateKindOf(BiffCursor& c) const {
    try {
      return DateKindOfCode(c.ByteString(false, formats_.codePage));
    } catch (const Error&) {
      return DateKind::None;
    }
  }

  std::shared_ptr<const ByteSource> source_;
  SheetFormats formats_;
  std::vector<SheetInfo> sheets_{{"Sheet1"}};
  std::shared_ptr<const SortedSheet> sorted_;
};

}  // namespace

bool HasBiffWorksheetSignature(const ByteSource& source) {
  unsigned char head[4];
  if (!source.ReadExactAt(0, sizeof head, head)) return false;
  const unsigned type = head[0] | head[1] << 8;
  const unsigned length = head[2] | head[3] << 8;
  return (type == biff::kBofBiff2 || type == biff::kBofBiff3 || type == biff::kBofBiff4) &&
         length >= 4 && length <= 16;
}

std::unique_ptr<Workbook> OpenBiffWorksheet(std::shared_ptr<const ByteSource> source) {
  return std::make_unique<BiffWorksheet>(std::move(source));
}

}  // namespace workbook
