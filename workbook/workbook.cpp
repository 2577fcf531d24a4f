#include "workbook/workbook.h"

#include "workbook/biff_worksheet_reader.h"
#include "workbook/error.h"
#include "workbook/ods_reader.h"
#include "workbook/ole_container.h"
#include "workbook/xls_reader.h"
#include "workbook/xlsx_reader.h"
#include "workbook/zip_archive.h"

namespace workbook {

// The format is known by content: the OLE2 signature, the BOF record of a
// bare Excel 2-4 worksheet, or a ZIP archive with the OpenDocument mimetype,
// or any other ZIP archive as a package.
std::unique_ptr<Workbook> OpenWorkbook(std::shared_ptr<const ByteSource> source) {
  if (HasOle2Signature(*source)) return OpenXls(std::move(source));
  if (HasBiffWorksheetSignature(*source)) return OpenBiffWorksheet(std::move(source));
  if (std::unique_ptr<ZipArchive> zip = ZipArchive::Open(std::move(source))) {
    if (const auto mime = zip->ReadSmall("mimetype", 128); mime && *mime == kOdsMimeType) {
      return OpenOds(std::move(zip));
    }
    return OpenXlsx(std::move(zip));
  }
  throw Error(Error::Kind::NotAWorkbook,
              "the file is not a workbook this tool reads (.xlsx, .xls or .ods)");
}

std::unique_ptr<Workbook> OpenWorkbookBytes(std::string bytes) {
  return OpenWorkbook(ByteSource::FromMemory(std::move(bytes)));
}

}  // namespace workbook
