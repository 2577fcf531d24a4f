/*
 * Builds a TP file, or lists the cells the import reads. RunBuild imports into a CBuffer image,
 * adding an ImportChecker only for --strict. The strict path refuses to write when any kind that
 * LosesData marks has findings. Otherwise it writes the image through os::WriteOutputFile, which
 * leaves an identical file alone, and it prints the summary away from standard output when the TP
 * file goes there. RunCells opens the workbook with CSatelliteReader and queries each table
 * through ADO, printing four cells per row. The report helpers allow for outcome.entries holding
 * fewer entries than entryCount.
 */
#include "cli/commands.h"

#include <optional>

#include "ExcelReader/source/SatelliteReader.h"
#include "ExcelReader/source/TpImport.h"
#include "ExcelReader/source/VariantToText.h"
#include "checks/import_checker.h"
#include "cli/check_findings.h"
#include "image/FlashInfoImage.h"
#include "os/output_file.h"
#include "platform/codepage.h"
#include "report/LogStd.h"
#include "rules/channel_rules.h"
#include "text/plural.h"

namespace zembra_cli {
namespace {

// Any level other than error or warning is labelled as a record.
const char* LevelLabel(std::int32_t level) {
  return level == CLogStd::LevelError     ? "Error: "
         : level == CLogStd::LevelWarning ? "Warning: "
                                          : "Record: ";
}

void PrintComError(const _com_error& e, std::ostream& err) {
  err << "Error: Com error Description: " << e.Description() << "\r\n Message:" << e.ErrorMessage()
      << '\n';
}

// Where the entries are: "Report: PATH", or why there is no report.
std::string ReportPlace(const ImportOutcome& outcome) {
  // A failed report write takes precedence; with no failure and no report written, the import had
  // no entry to report.
  if (!outcome.reportFailure.empty())
    return "The report could not be written: " + platform::Printable(outcome.reportFailure);
  return outcome.reportWritten() ? "Report: " + platform::Printable(outcome.reportPath)
                                 : "The import wrote no report entry.";
}

void PrintEntries(const ImportOutcome& outcome, std::ostream& err) {
  for (const ReportedEntry& entry : outcome.entries)
    err << LevelLabel(entry.level) << entry.message << '\n';
  // Only the first entries are held in memory. Example: entryCount 120 with 50 held prints those
  // 50, then "... and 70 more entries." followed by where the report is.
  if (outcome.entryCount > outcome.entries.size()) {
    err << "... and " << outcome.entryCount - outcome.entries.size() << " more entries. "
        << ReportPlace(outcome) << '\n';
  }
}

}  // namespace

std::string RecordsSummary(const ImportOutcome& outcome) {
  return text::Plural(outcome.satellites, "satellite", "satellites") + ", " +
         text::Plural(outcome.tps, "TP", "TPs") + ", " + std::to_string(outcome.recordBytes()) +
         " of " + std::to_string(kFlashRecordAreaSize) + " record bytes used";
}

int RunBuild(const std::string& workbook, const std::string& output, std::ostream& out,
             std::ostream& err, bool strict) {
  CBuffer image;
  // The optional is empty unless strict, so a plain build passes a null checker and collects no
  // findings.
  std::optional<checks::ImportChecker> checker;
  if (strict) checker.emplace(workbook);
  const ImportOutcome outcome = ImportWorkbook(workbook, image, checker ? &*checker : nullptr);
  // Two ways to fail: the import itself, or an import that works but could not build the image,
  // which gets the extra memory message.
  if (!outcome.good || !outcome.imageBuilt) {
    PrintEntries(outcome, err);
    if (outcome.good) err << "Error: not enough memory to build the TP image\n";
    err << "Import of '" << platform::Printable(workbook) << "' failed; no TP file was written. "
        << ReportPlace(outcome) << '\n';
    return kImportFailed;
  }
  if (checker) {
    std::size_t losses = 0;
    // Only kinds that LosesData marks count toward refusing the write; other findings never stop a
    // strict build.
    for (int k = 0; k < checks::kFindingKinds; ++k) {
      if (checks::LosesData(static_cast<checks::FindingKind>(k)))
        losses += checker->Count(static_cast<checks::FindingKind>(k));
    }
    if (losses > 0) {
      // Passing LosesData as the filter prints just the findings that caused the refusal.
      PrintFindings(*checker, err, checks::LosesData);
      err << "zembra-tp: --strict: " << text::Plural(losses, "finding", "findings")
          << " of data that the TP file would not hold as '" << platform::Printable(workbook)
          << "' writes it; no TP file was written\n";
      return kFindings;
    }
  }
  // A TP file that already holds these bytes is left as it is: its time
  // stamp keeps telling tools like make and rsync that nothing changed.
  std::string reason;
  const std::filesystem::path target = platform::NativePath(output);
  // When the TP file goes to standard output, the summary goes elsewhere.
  std::ostream& summary = os::IsStandardOutput(target) ? err : out;
  const os::OutputResult written = os::WriteOutputFile(
      target, std::string_view(reinterpret_cast<const char*>(image.m_pData), image.m_nSize),
      /*keepIdentical=*/true, &reason);
  if (written == os::OutputResult::Failed) {
    err << "zembra-tp: cannot write '" << platform::Printable(output) << "': " << reason << '\n';
    return kCannotWrite;
  }
  // An identical existing file is reported as "Unchanged" and keeps its time stamp.
  const bool unchanged = written == os::OutputResult::Unchanged;
  summary << (unchanged ? "Unchanged " : "Wrote ") << platform::Printable(output) << ": "
          << RecordsSummary(outcome);
  // The report path is named only when there were entries and the report was written.
  if (outcome.entryCount > 0 && outcome.reportFailure.empty()) {
    summary << "; the report has " << text::Plural(outcome.entryCount, "entry", "entries") << ": "
            << platform::Printable(outcome.reportPath);
  }
  summary << '\n';
  // When the report could not be written, the held entries are printed on err, because they were
  // saved nowhere else.
  if (outcome.entryCount > 0 && !outcome.reportFailure.empty()) {
    PrintEntries(outcome, err);  // they are nowhere else
    err << ReportPlace(outcome) << '\n';
  }
  // A workbook with no matching sheet still writes a TP file, with no satellite, and exits kOk
  // after this warning.
  if (outcome.noSatellite()) {
    err << "Warning: no sheet of '" << platform::Printable(workbook) << "' has the columns "
        << rules::kColumns[0] << ", " << rules::kColumns[1] << ", " << rules::kColumns[2] << " and "
        << rules::kColumns[3] << "; the TP file holds no satellite.\n";
  }
  return kOk;
}

int RunCells(const std::string& workbook, std::ostream& out, std::ostream& err) {
  CSatelliteReader reader;
  // m_openError, when set, adds the COM description to the generic message.
  if (!reader.Open(workbook)) {
    err << "Error: Open excel file failed!\n";
    if (reader.m_openError) PrintComError(*reader.m_openError, err);
    return kImportFailed;
  }
  try {
    CStringArray tables;
    if (!reader.GetSatelliteTables(tables)) {
      err << "Error: Get excel file's tables name failed!\n";
      return kImportFailed;
    }
    // The four column names are made into variants once and reused for every row of every table.
    CVariant columns[4];
    for (int c = 0; c < 4; ++c) columns[c] = NarrowTextVariant(rules::kColumns[c]);
    for (const CString& table : tables) {
      out << platform::Printable(table) << '\n';
      ado::RecordsetPtr rows;
      if (ado::CreateRecordset(rows) != S_OK) {
        err << "Error: Create ado Recordset failed!\n";
        return kImportFailed;
      }
      const CVariant query = NarrowTextVariant("Select * From [" + table + "] ");
      rows->Open(query.get(), ConnectionVariant(reader.m_pConnection.get()), ado::adOpenDynamic,
                 ado::adLockPessimistic, ado::adCmdText);
      std::string text;  // one line, written whole
      for (int line = 2; !rows->GetEndOfFile(); ++line) {
        text = std::to_string(line);
        for (const CVariant& column : columns) {
          text += '\t';
          // A cell may hold ESC and the like: the terminal gets \x1b.
          platform::AppendPrintable(text, VariantToText(rows->GetCollect(column.get()).get()));
        }
        text += '\n';
        // A closed pipe or a full disk ends the work at once.
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) return kCannotWrite;
        rows->MoveNext();
      }
    }
  } catch (const _com_error& e) {
    PrintComError(e, err);
    return kImportFailed;
  }
  return kOk;
}

}  // namespace zembra_cli
