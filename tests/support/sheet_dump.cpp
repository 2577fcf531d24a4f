/*
 * Reads a workbook file back as plain strings that tests can compare. DumpSheet reads one sheet
 * through a TableReader, takes its column names and turns each row into one string per column
 * name. SheetNames lists the sheet names in the order the workbook gives them.
 */
#include "support/sheet_dump.h"

#include <cstdio>

#include "workbook/table.h"

namespace test_support {

namespace {
// Prefixes each value with its type, so a text "1" ("t:1") and a number 1 ("n:1") differ; a null
// or Empty cell gives "", and Boolean and Error cells show their number.
std::string CellText(const workbook::Cell* cell) {
  if (cell == nullptr) return "";
  char number[64];
  // %.10g keeps ten significant digits and drops trailing zeros: 61 prints as "61", 1/3 as
  // "0.3333333333".
  std::snprintf(number, sizeof number, "%.10g", cell->number);
  switch (cell->type) {
    case workbook::CellType::Empty:
      return "";
    case workbook::CellType::Number:
      return std::string("n:") + number;
    case workbook::CellType::Date:
      return std::string("d:") + number;
    case workbook::CellType::Text:
      return "t:" + cell->text;
    case workbook::CellType::Boolean:
      return std::string("b:") + number;
    case workbook::CellType::Error:
      return std::string("e:") + number;
  }
  return "?";
}
}  // namespace

SheetDump DumpSheet(const std::string& path, std::size_t sheet) {
  auto book = workbook::OpenWorkbook(os::ByteSource::OpenFile(path));
  workbook::TableReader table(book->OpenSheet(sheet));
  SheetDump dump{table.ColumnNames(), {}};
  workbook::Row row;
  while (table.Next(row)) {
    std::vector<std::string> cells;
    // Each column is looked up at FirstColumn() + i, so a row without a cell there gets "" in its
    // place and every row has as many entries as there are columns.
    for (std::size_t i = 0; i < dump.columns.size(); ++i) {
      cells.push_back(CellText(row.Find(table.FirstColumn() + static_cast<std::uint32_t>(i))));
    }
    dump.rows.push_back(std::move(cells));
  }
  return dump;
}

std::vector<std::string> SheetNames(const std::string& path) {
  std::vector<std::string> names;
  const auto book = workbook::OpenWorkbook(os::ByteSource::OpenFile(path));
  for (const auto& s : book->Sheets()) names.push_back(s.name);
  return names;
}

}  // namespace test_support
