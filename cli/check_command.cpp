#include <string>

#include "ExcelReader/source/TpImport.h"
#include "checks/import_checker.h"
#include "cli/check_findings.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "image/FlashInfoImage.h"
#include "platform/codepage.h"

namespace zembra_cli {
namespace {

using checks::Finding;
using checks::FindingKind;

std::string Json(const CString& narrow) { return JsonString(platform::DisplayUtf8(narrow)); }

std::string Place(const Finding& finding) {
  if (finding.sheet.empty()) return {};
  const std::string sheet = "'" + platform::Printable(finding.sheet) + "'";
  return finding.line == 0 ? sheet + ": "
                           : "line " + std::to_string(finding.line) + " of " + sheet + ": ";
}

// "3 findings (2 tuning, 1 name-truncated)".
std::string CountsText(const checks::ImportChecker& checker) {
  std::string text =
      std::to_string(checker.Total()) + (checker.Total() == 1 ? " finding" : " findings");
  std::string kinds;
  for (int k = 0; k < checks::kFindingKinds; ++k) {
    const auto kind = static_cast<FindingKind>(k);
    if (checker.Count(kind) == 0) continue;
    kinds += (kinds.empty() ? "" : ", ") + std::to_string(checker.Count(kind)) + " " +
             checks::KindName(kind);
  }
  return kinds.empty() ? text : text + " (" + kinds + ")";
}

void PrintJson(const std::string& workbook, const ImportOutcome& outcome,
               const checks::ImportChecker& checker, std::ostream& out) {
  out << "{\n  \"workbook\": " << JsonString(platform::DisplayUtf8(workbook))
      << ",\n  \"imported\": " << (outcome.good ? "true" : "false")
      << ",\n  \"satellites\": " << outcome.satellites << ",\n  \"tps\": " << outcome.tps
      << ",\n  \"recordBytes\": " << outcome.recordBytes()
      << ",\n  \"recordArea\": " << kFlashRecordAreaSize
      << ",\n  \"reportEntries\": " << outcome.entryCount
      << ",\n  \"report\": " << JsonString(platform::DisplayUtf8(outcome.reportPath))
      << ",\n  \"reportFailure\": " << JsonString(platform::DisplayUtf8(outcome.reportFailure))
      << ",\n  \"findingCount\": " << checker.Total() << ",\n  \"counts\": {";
  for (int k = 0; k < checks::kFindingKinds; ++k) {
    const auto kind = static_cast<FindingKind>(k);
    out << (k ? ", " : "") << '"' << checks::KindName(kind) << "\": " << checker.Count(kind);
  }
  out << "},\n  \"findings\": [";
  bool first = true;
  for (const Finding& f : checker.Findings()) {
    out << (first ? "\n    " : ",\n    ") << "{\"kind\": \"" << checks::KindName(f.kind)
        << "\", \"sheet\": " << Json(f.sheet) << ", \"line\": " << f.line
        << ", \"column\": " << Json(f.column) << ", \"value\": " << Json(f.value)
        << ", \"message\": " << Json(f.message) << "}";
    first = false;
  }
  out << (first ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

void PrintFindings(const checks::ImportChecker& checker, std::ostream& out,
                   const std::function<bool(FindingKind)>& filter) {
  for (const Finding& f : checker.Findings()) {
    if (filter && !filter(f.kind)) continue;
    out << checks::KindName(f.kind) << ": " << Place(f) << platform::Printable(f.message) << '\n';
  }
}

int RunCheck(const std::string& workbook, bool json, std::ostream& out, std::ostream& /*err*/) {
  checks::ImportChecker checker(workbook);
  CBuffer image;
  const ImportOutcome outcome = ImportWorkbook(workbook, image, &checker);
  if (json) {
    PrintJson(workbook, outcome, checker, out);
  } else {
    PrintFindings(checker, out);
    out << platform::Printable(workbook) << ": ";
    if (outcome.good) {
      out << "imported, " << outcome.satellites << " satellites, " << outcome.tps << " TPs, "
          << outcome.recordBytes() << " of " << kFlashRecordAreaSize << " record bytes used";
    } else {
      out << "the import fails";
    }
    out << "; " << CountsText(checker);
    if (checker.Findings().size() < checker.Total())
      out << "; the first " << checks::ImportChecker::kKeptPerKind << " of each kind are listed";
    out << ". "
        << (outcome.reportFailure.empty()
                ? "Report: " + platform::Printable(outcome.reportPath)
                : "The report could not be written: " + platform::Printable(outcome.reportFailure))
        << '\n';
  }
  if (!outcome.good) return kImportFailed;
  return checker.Total() == 0 ? kOk : kFindings;
}

}  // namespace zembra_cli
