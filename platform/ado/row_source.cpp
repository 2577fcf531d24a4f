/*
 * Implements the two RowSource kinds behind OpenSheetRows and MakeTextRows, along with the
 * conversions of cells and texts into VARIANTs. SheetRows drives a workbook TableReader. Next
 * reads each row into row_, and Value looks cells up by offset from the table's first column.
 * Guard turns engine, file and memory errors into _com_error messages that name the sheet and the
 * workbook. TextRows serves fixed rows of strings with a 1-based cursor.
 */
#include "platform/ado/row_source.h"

#include <new>

#include "os/file_error.h"
#include "platform/ado/raise.h"
#include "platform/codepage.h"
#include "workbook/error.h"
#include "workbook/table.h"

namespace ado {
namespace {

// SCODE of an Excel error value, as CVErr gives it.
constexpr std::uint32_t kExcelErrorBase = 0x800A07D0;

}  // namespace

CVariant CellVariant(const workbook::Cell* cell) {
  CVariant v;
  VARIANT& out = v.get();
  if (cell == nullptr) {
    out.vt = VT_NULL;
    return v;
  }
  switch (cell->type) {
    case workbook::CellType::Empty:
      out.vt = VT_NULL;
      break;
    case workbook::CellType::Number:
      out.vt = VT_R8;
      out.dblVal = cell->number;
      break;
    case workbook::CellType::Date:
      out.vt = VT_DATE;
      // The date keeps the cell's serial number unchanged as the VARIANT date.
      out.date = cell->number;
      break;
    case workbook::CellType::Boolean:
      out.vt = VT_BOOL;
      // Any nonzero number counts as true.
      out.boolVal = cell->number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case workbook::CellType::Error:
      out.vt = VT_ERROR;
      // The cell's number is added to the base; for example, 7 gives 0x800A07D7.
      out.scode = static_cast<SCODE>(kExcelErrorBase + static_cast<std::uint32_t>(cell->number));
      break;
    case workbook::CellType::Text:
      // Returns a fresh VARIANT from TextVariant, and v is left unused.
      return TextVariant(cell->text);
  }
  return v;
}

namespace {

class SheetRows : public RowSource {
 public:
  SheetRows(std::shared_ptr<workbook::Workbook> book, std::size_t sheet,
            const std::string& shownPath)
      : book_(std::move(book)),
        where_("the sheet '" + book_->Sheets()[sheet].name + "' of the workbook '" + shownPath +
               "'") {
    // Opening goes through Guard as well, so a damaged sheet fails in the constructor with a
    // message naming it.
    Guard([&] {
      table_ = std::make_unique<workbook::TableReader>(book_->OpenSheet(sheet));
      return true;
    });
  }
  const std::vector<std::string>& Columns() const override { return table_->ColumnNames(); }
  bool Next() override {
    return Guard([&] { return table_->Next(row_); });
  }
  CVariant Value(std::size_t column) const override {
    // Column 0 is the table's first column; Find giving null for an absent cell yields VT_NULL.
    return CellVariant(row_.Find(table_->FirstColumn() + static_cast<std::uint32_t>(column)));
  }

 private:
  // Turns the engine's errors into the provider's.
  template <typename F>
  bool Guard(F&& f) {
    try {
      return f();
    } catch (const workbook::Error& e) {
      Raise(E_FAIL, "Cannot read " + where_ + ": " + e.what() + ".");
    } catch (const os::FileError& e) {  // the file could not be read any more
      Raise(E_FAIL, "Cannot read " + where_ + ": " + e.what() + ".");
    } catch (const std::bad_alloc&) {
      Raise(E_OUTOFMEMORY, "Not enough memory to read " + where_ + ".");
    }
  }

  std::shared_ptr<workbook::Workbook> book_;  // the cursor reads from it
  std::string where_;                         // "the sheet 'S' of the workbook 'PATH'"
  std::unique_ptr<workbook::TableReader> table_;
  workbook::Row row_;
};

class TextRows : public RowSource {
 public:
  TextRows(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}
  const std::vector<std::string>& Columns() const override { return columns_; }
  // With two rows, successive calls give true, true, then false.
  bool Next() override { return ++current_ <= rows_.size(); }
  CVariant Value(std::size_t column) const override {
    const auto& row = rows_[current_ - 1];
    // A row shorter than the columns reads VT_NULL for the missing ones.
    if (column >= row.size()) return CellVariant(nullptr);
    return TextVariant(row[column]);
  }

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> rows_;
  std::size_t current_ = 0;  // 1-based; 0 before the first
};

}  // namespace

CVariant TextVariant(const std::string& utf8) {
  CVariant v;
  v.get().bstrVal = SysAllocString(platform::Utf16FromUtf8(utf8));
  // vt is set to VT_BSTR only once a string exists, so a failed allocation never leaves a VT_BSTR
  // holding null.
  if (v.get().bstrVal == nullptr) throw _com_error(E_OUTOFMEMORY);
  v.get().vt = VT_BSTR;
  return v;
}

std::unique_ptr<RowSource> OpenSheetRows(std::shared_ptr<workbook::Workbook> book,
                                         std::size_t sheet, const std::string& shownPath) {
  return std::make_unique<SheetRows>(std::move(book), sheet, shownPath);
}

std::unique_ptr<RowSource> MakeTextRows(std::vector<std::string> columns,
                                        std::vector<std::vector<std::string>> rows) {
  return std::make_unique<TextRows>(std::move(columns), std::move(rows));
}

}  // namespace ado
