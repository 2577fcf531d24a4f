#pragma once
// Excel 2, 3 and 4 worksheets: a bare BIFF2/3/4 record stream (no OLE2
// container) holding one sheet, read as a workbook of one table.
#include <memory>

#include "workbook/byte_source.h"
#include "workbook/workbook.h"

namespace workbook {

// True when the bytes start with the BOF record of a BIFF2, 3 or 4 stream.
bool HasBiffWorksheetSignature(const ByteSource& source);

// Throws Unsupported for an Excel 4 workbook (a bundle of sheets), Damaged
// for a broken stream.
std::unique_ptr<Workbook> OpenBiffWorksheet(std::shared_ptr<const ByteSource> source);

}  // namespace workbook
