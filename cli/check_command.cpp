/*
 * Checks a workbook by running the same import as build into a throwaway image, while an
 * ImportChecker collects findings and, with --against, compares satellites and TPs with published
 * lists. RunCheck reads the lists first, hands them to the checker, imports, then prints plain
 * text or JSON and returns CheckStatus. The JSON is assembled by hand: PrintCheckJson streams the
 * top-level object, and the helpers return whole array texts for the nested parts. The text form
 * prints the kept findings, then one line per satellite summary, then one closing line with the
 * counts and where the report is.
 */
#include <cmath>
#include <string>

#include "ExcelReader/source/TpImport.h"
#include "checks/import_checker.h"
#include "cli/check_findings.h"
#include "cli/check_json.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/list_reading.h"
#include "image/FlashInfoImage.h"
#include "platform/codepage.h"
#include "reference/tp_list.h"
#include "text/plural.h"

namespace zembra_cli {
namespace {

using checks::Finding;
using checks::FindingKind;

// "against the lists: line 2 of 'C band': 'AsiaSat 7' at 105.5E is ..."
// Where a list could not be read (complete false), what the lists lack is
// told as what the lists read lack.
void PrintSummaries(const checks::ImportChecker& checker, bool complete, std::ostream& out) {
  for (const checks::SatelliteSummary& s : checker.Summaries()) {
    out << "against the lists: line " << s.place.line << " of '"
        << platform::Printable(s.place.sheet) << "': '" << platform::Printable(s.name) << "' at '"
        << platform::Printable(s.longitude) << "' ";
    // A satellite no list has gets only this phrase and no counts; with complete false, the
    // wording admits that an unread list might have held it.
    if (!s.found) {
      out << (complete ? "is in no list\n" : "is in none of the lists read\n");
      continue;
    }
    // foundAs comes from a list and is UTF-8, so Narrow converts it to the terminal's narrow code
    // page; the workbook's own texts are already narrow and need only Printable.
    out << "is " << Narrow(s.foundAs) << ": " << s.matched << " of "
        << text::Plural(s.tps, "TP", "TPs") << " in the list, " << s.otherPolarisation
        << " with the other polarity, " << s.notInList
        << (complete ? " not in the list" : " not in the lists read") << "; the list has "
        << s.leftOut << " more on this satellite's band\n";
  }
}

// One compact line per finding's list. json holds just "[" until the first entry is appended, so
// the size test leaves out the comma before the first entry only.
std::string ListJson(const std::vector<checks::ListEntry>& entries) {
  std::string json = "[";
  for (const checks::ListEntry& e : entries) {
    // satellite is UTF-8 from the list and goes through JsonString; file is a narrow path and goes
    // through JsonNarrow, which converts it to UTF-8 first.
    json += std::string(json.size() > 1 ? ", " : "") +
            "{\"frequency\": " + checks::Thousandths(e.frequencyKhz) + ", \"polarisation\": \"" +
            e.polarisation + "\", \"symbolRate\": " + checks::Thousandths(e.symbolRate) +
            ", \"satellite\": " + JsonString(e.satellite) + ", \"file\": " + JsonNarrow(e.file) +
            ", \"line\": " + std::to_string(e.line) + "}";
  }
  return json + "]";
}

// Unlike ListJson, each summary goes on its own line, indented four spaces, so the array reads as
// part of the indented top-level object.
std::string SummariesJson(const checks::ImportChecker& checker) {
  std::string json = "[";
  for (const checks::SatelliteSummary& s : checker.Summaries()) {
    json +=
        std::string(json.size() > 1 ? ",\n    " : "\n    ") +
        "{\"sheet\": " + JsonNarrow(s.place.sheet) + ", \"line\": " + std::to_string(s.place.line) +
        ", \"name\": " + JsonNarrow(s.name) + ", \"longitude\": " + JsonNarrow(s.longitude) +
        ", \"found\": " + (s.found ? "true" : "false") + ", \"foundAs\": " + JsonString(s.foundAs) +
        ", \"tps\": " + std::to_string(s.tps) + ", \"matched\": " + std::to_string(s.matched) +
        ", \"otherPolarisation\": " + std::to_string(s.otherPolarisation) +
        ", \"notInList\": " + std::to_string(s.notInList) +
        ", \"leftOut\": " + std::to_string(s.leftOut) + "}";
  }
  // No summaries gives "[]"; otherwise the closing bracket sits on its own line at two spaces,
  // e.g. "[\n    {...}\n  ]".
  return json + (json.size() > 1 ? "\n  ]" : "]");
}

// Each list's entries that were left out: [{"file", "line", "reason"}].
std::string SkippedJson(const std::vector<reference::TpList>& lists) {
  std::string json = "[";
  for (const reference::TpList& list : lists) {
    // Only the entries kept in list.skipped are written. The full count, which can be larger, is
    // reported separately as skippedListEntryCount.
    for (const reference::SkippedEntry& entry : list.skipped) {
      json += std::string(json.size() > 1 ? ",\n    " : "\n    ") +
              "{\"file\": " + JsonNarrow(*list.file) + ", \"line\": " + std::to_string(entry.line) +
              ", \"reason\": " + JsonString(entry.reason) + "}";
    }
  }
  return json + (json.size() > 1 ? "\n  ]" : "]");
}

}  // namespace

// Fields come out in a fixed order. report is an empty string unless a report was written, and
// findingCount is the checker's total, which can exceed the number of findings listed.
void PrintCheckJson(const std::string& workbook, const ImportOutcome& outcome,
                    const checks::ImportChecker& checker, const checks::ReferenceLists& against,
                    std::ostream& out) {
  const std::vector<reference::TpList>& lists = against.lists;
  out << "{\n  \"workbook\": " << JsonNarrow(workbook)
      << ",\n  \"imported\": " << (outcome.good ? "true" : "false")
      << ",\n  \"satellites\": " << outcome.satellites << ",\n  \"tps\": " << outcome.tps
      << ",\n  \"recordBytes\": " << outcome.recordBytes()
      << ",\n  \"recordArea\": " << kFlashRecordAreaSize
      << ",\n  \"reportEntries\": " << outcome.entryCount
      << ",\n  \"report\": " << JsonNarrow(outcome.reportWritten() ? outcome.reportPath : CString())
      << ",\n  \"reportFailure\": " << JsonNarrow(outcome.reportFailure)
      << ",\n  \"findingCount\": " << checker.Total() << ",\n  \"counts\": {";
  // Every kind is a key, zero counts included, so a reader always finds the same set of keys.
  for (int k = 0; k < checks::kFindingKinds; ++k) {
    const auto kind = static_cast<FindingKind>(k);
    out << (k ? ", " : "") << '"' << checks::KindName(kind) << "\": " << checker.Count(kind);
  }
  out << "},\n  \"findings\": [";
  bool first = true;
  // Only the kept findings are listed; after the first one, each entry is preceded by a comma and
  // a new line.
  for (const Finding& f : checker.Findings()) {
    out << (first ? "\n    " : ",\n    ") << "{\"kind\": \"" << checks::KindName(f.kind)
        << "\", \"sheet\": " << JsonNarrow(f.sheet) << ", \"line\": " << f.line
        << ", \"column\": " << JsonNarrow(f.column) << ", \"value\": " << JsonNarrow(f.value)
        << ", \"message\": " << JsonNarrow(f.message) << ", \"list\": " << ListJson(f.list) << "}";
    first = false;
  }
  // The sum of each list's skippedCount, which counts entries that were not kept as well.
  std::size_t skipped = 0;
  for (const reference::TpList& list : lists) skipped += list.skippedCount;
  // first is still true only when no finding was listed, so the array closes as "[]".
  out << (first ? "]" : "\n  ]") << ",\n  \"againstLists\": " << SummariesJson(checker)
      << ",\n  \"skippedListEntryCount\": " << skipped
      << ",\n  \"skippedListEntries\": " << SkippedJson(lists)
      << ",\n  \"listsComplete\": " << (against.complete ? "true" : "false") << "\n}\n";
}

// The order decides the status. Example: an import that works with lists marked incomplete and
// zero findings gives kUsageError, not kOk; a failed import gives kImportFailed whatever else
// holds.
int CheckStatus(const ImportOutcome& outcome, const checks::ImportChecker& checker,
                const checks::ReferenceLists& against) {
  if (!outcome.good) return kImportFailed;
  // A folder's file that is no list: the check is not whole, whatever it found.
  if (!against.complete) return kUsageError;
  return checker.Total() == 0 ? kOk : kFindings;
}

// An empty filter lets every kept finding through.
void PrintFindings(const checks::ImportChecker& checker, std::ostream& out,
                   const std::function<bool(FindingKind)>& filter) {
  for (const Finding& f : checker.Findings()) {
    if (filter && !filter(f.kind)) continue;
    out << checks::KindName(f.kind) << ": " << platform::Printable(checks::FindingText(f)) << '\n';
  }
}

int RunCheck(const std::string& workbook, bool json, std::ostream& out, std::ostream& err,
             const ListOptions& against) {
  // The lists first: one that cannot be read ends the check before the
  // import writes its report.
  checks::ReferenceLists lists;
  // The tolerance MHz value becomes kHz, rounded half away from zero: 2.0 gives 2000, 0.0015 gives
  // 2.
  lists.toleranceKhz = static_cast<std::uint32_t>(std::lround(against.toleranceMhz * 1000));
  // ReadLists has already told err why a list failed; a non-null result means a list could not be
  // used. With no --against paths it returns null and sets complete to true.
  if (ReadLists(against.lists, lists.lists, err, &lists.complete) != nullptr) return kUsageError;
  // Without --against the checker gets no lists, so the comparison with lists is skipped, while
  // lists.complete stays true and cannot change the status.
  checks::ImportChecker checker(workbook, against.lists.empty() ? nullptr : &lists);
  // The import fills this image, but check never writes it anywhere.
  CBuffer image;
  const ImportOutcome outcome = ImportWorkbook(workbook, image, &checker);
  if (json) {
    PrintCheckJson(workbook, outcome, checker, lists, out);
  } else {
    PrintFindings(checker, out);
    PrintSummaries(checker, lists.complete, out);
    out << platform::Printable(workbook) << ": ";
    if (outcome.good) {
      out << "imported, " << RecordsSummary(outcome);
    } else {
      out << "the import fails";
    }
    out << "; " << checker.CountsText();
    // Findings() is shorter than Total() only when a kind went over the number kept per kind.
    if (checker.Findings().size() < checker.Total())
      out << "; the first " << checks::ImportChecker::kKeptPerKind << " of each kind are listed";
    out << '.';
    if (!lists.complete)
      out << " Not every list could be read, so no satellite or TP is called missing from them.";
    // A failed report write is told in place of the report path.
    if (!outcome.reportFailure.empty())
      out << " The report could not be written: " << platform::Printable(outcome.reportFailure);
    else if (outcome.reportWritten())
      out << " Report: " << platform::Printable(outcome.reportPath);
    out << '\n';
  }
  // The status is the same for the text and JSON forms.
  return CheckStatus(outcome, checker, lists);
}

}  // namespace zembra_cli
