/*
 * Exports C entry points for the page's script, each returning a malloc'd JSON text that the
 * caller must free. Every entry point first sets the C locale once, then runs the same zembra_cli
 * functions as the command line, capturing what they print in string streams. zembra_open chains
 * the list checker and band-plan collector behind a ProgressObserver, so a single import feeds the
 * checks, the plan and the page's progress callback through zembra_tell_progress. Text printed in
 * the narrow code page is widened losslessly and re-encoded as UTF-8 before it is quoted as JSON.
 */
#include "web/binding/engine_api.h"

#include <emscripten.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ExcelReader/source/TpImport.h"
#include "checks/band_plan.h"
#include "checks/import_checker.h"
#include "cli/check_json.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/list_reading.h"
#include "cli/tp_file_support.h"
#include "image/FlashInfoImage.h"
#include "os/output_file.h"
#include "platform/codepage.h"
#include "reference/list_search.h"
#include "reference/lists_beside.h"
#include "reference/longitude.h"
#include "reference/tp_list.h"
#include "web/binding/band_plan_json.h"
#include "web/binding/progress_observer.h"

// Tells the page, through the module's onProgress, how far an import is.
// clang-format off
EM_JS(void, zembra_tell_progress, (const char* table, int line), {
  if (Module["onProgress"]) Module["onProgress"](UTF8ToString(table), line);
});
// clang-format on

namespace {

// The locale's character set is the narrow code page of names and texts,
// as in zembra-tp (the browser's is UTF-8).
void UseLocaleOnce() {
  // A function-local static is initialised on the first call only, so setlocale runs once however
  // many entry points are called; its result is kept only to give the lambda a value.
  static const bool done = [] { return std::setlocale(LC_CTYPE, "") != nullptr; }();
  (void)done;
}

// The text is copied with its terminating NUL into malloc'd memory so the JavaScript side can
// release it with free; when malloc fails the caller gets a null pointer.
char* Returned(const std::string& json) {
  char* copy = static_cast<char*>(std::malloc(json.size() + 1));
  if (copy != nullptr) std::memcpy(copy, json.c_str(), json.size() + 1);
  return copy;
}

// A null pointer is read as an empty text. Empty lines are dropped, so "a\n\nb\n" gives two
// entries, "a" and "b".
std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text != nullptr ? text : "");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// What a command printed, its lines kept, as a JSON string (the command
// made each text in it printable already).
std::string PrintedJson(const std::ostringstream& printed) {
  // The printed bytes are narrow code-page text: they are widened losslessly to UTF-16, converted
  // to UTF-8 and only then quoted as a JSON string.
  return zembra_cli::JsonString(
      platform::Utf8FromUtf16(platform::WideFromNarrowLossless(std::string_view(printed.str()))));
}

// A command's result: its exit status and what it printed.
char* CommandResult(int status, const std::ostringstream& out, const std::ostringstream& err) {
  return Returned("{\"status\": " + std::to_string(status) + ", \"out\": " + PrintedJson(out) +
                  ", \"err\": " + PrintedJson(err) + "}");
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zembra_open(const char* workbook, const char* tpFile,
                                       const char* lists) {
  UseLocaleOnce();
  std::ostringstream errors;
  checks::ReferenceLists against;
  const std::vector<std::string> listPaths = Lines(lists);
  // A non-null result from ReadLists means the lists could not be read; the call then returns the
  // usage-error status with the error text only, before any import.
  if (zembra_cli::ReadLists(listPaths, against.lists, errors, &against.complete) != nullptr) {
    return Returned("{\"status\": " + std::to_string(zembra_cli::kUsageError) +
                    ", \"errors\": " + PrintedJson(errors) + "}");
  }
  // Without list paths the checker gets no reference lists, but the empty against object is still
  // passed to the check output and status below.
  checks::ImportChecker checker(workbook, listPaths.empty() ? nullptr : &against);
  checks::BandPlanCollector plan;
  // The observer forwards every import event to the checker and the plan, and converts each sheet
  // name to UTF-8 before the page is told of it.
  web::ProgressObserver progress({&checker, &plan}, [](const CString& table, int line) {
    zembra_tell_progress(platform::DisplayUtf8(std::string_view(table)).c_str(), line);
  });
  CBuffer image;
  const ImportOutcome outcome = ImportWorkbook(workbook, image, &progress);
  std::ostringstream check;
  zembra_cli::PrintCheckJson(workbook, outcome, checker, against, check);

  bool written = false;
  std::string writeError;
  // A good import whose image could not be built writes nothing and reports the same message as
  // the build command.
  if (outcome.good && !outcome.imageBuilt) {
    writeError = "not enough memory to build the TP image";  // as build says it
  } else if (outcome.good) {
    const std::string_view bytes(reinterpret_cast<const char*>(image.m_pData), image.m_nSize);
    // Any write outcome other than Failed counts as written; keepIdentical is false, so an
    // identical existing file is not treated as something to keep.
    written = os::WriteOutputFile(platform::NativePath(tpFile), bytes, /*keepIdentical=*/false,
                                  &writeError) != os::OutputResult::Failed;
  }
  // The summary is an empty string and the plan is null whenever the import was not good; the
  // check JSON is inserted as raw JSON, not quoted.
  return Returned(
      "{\"status\": " + std::to_string(zembra_cli::CheckStatus(outcome, checker, against)) +
      ", \"summary\": " +
      zembra_cli::JsonNarrow(outcome.good ? zembra_cli::RecordsSummary(outcome) : "") +
      ", \"written\": " + (written ? "true" : "false") +
      ", \"writeError\": " + zembra_cli::JsonNarrow(writeError) +
      ", \"errors\": " + PrintedJson(errors) + ", \"check\": " + check.str() +
      ", \"plan\": " + (outcome.good ? web::BandPlanJson(plan) : "null") + "}");
}

EMSCRIPTEN_KEEPALIVE char* zembra_show(const char* tpFile, const char* charset) {
  UseLocaleOnce();
  std::ostringstream out, err;
  // The command's standard output and error go to the two streams, so the page sees exactly what
  // the command would print.
  const int status = zembra_cli::RunShow(tpFile, {true, charset}, out, err);
  return CommandResult(status, out, err);
}

EMSCRIPTEN_KEEPALIVE char* zembra_diff(const char* oldFile, const char* newFile,
                                       const char* charset) {
  UseLocaleOnce();
  std::ostringstream out, err;
  const int status = zembra_cli::RunDiff(oldFile, newFile, {true, charset}, out, err);
  return CommandResult(status, out, err);
}

EMSCRIPTEN_KEEPALIVE char* zembra_new(const char* lists, const char* satellites, const char* lnb,
                                      const char* workbook) {
  UseLocaleOnce();
  std::ostringstream out, err;
  std::optional<std::string> band;
  // A null or empty lnb leaves band unset, which lets each satellite have its own choice.
  if (lnb != nullptr && *lnb != '\0') band = lnb;
  const int status = zembra_cli::RunNew(Lines(lists), Lines(satellites), band, workbook, out, err);
  return CommandResult(status, out, err);
}

EMSCRIPTEN_KEEPALIVE char* zembra_list(const char* path) {
  UseLocaleOnce();
  reference::TpList list;
  try {
    // A list that cannot be read returns only the error text; every other field is left out of
    // that reply.
    list = reference::ReadTpList(path);
  } catch (const reference::ListError& e) {
    return Returned("{\"error\": " + zembra_cli::JsonNarrow(e.what()) + "}");
  }
  // The total counts the TPs of every satellite in the list.
  std::size_t tps = 0;
  std::string satellites = "[";
  for (const reference::ListSatellite& s : list.satellites) {
    tps += s.tps.size();
    // A satellite with no known place gets a null longitude in the reply.
    const std::optional<int> position = reference::PlaceOf(s);
    // "19.2E Astra 1KR" is "Astra 1KR" at 19.2E.
    const std::string_view rest = reference::SplitPosition(s.name, s.position).rest;
    satellites +=
        std::string(satellites.size() > 1 ? ", " : "") +
        "{\"name\": " + zembra_cli::JsonString(std::string(rest)) + ", \"longitude\": " +
        (position ? zembra_cli::JsonString(reference::LongitudeText(*position)) : "null") +
        ", \"tps\": " + std::to_string(s.tps.size()) + "}";
  }
  // Skipped entries are built the same way, with the comma added only once the text holds more
  // than its opening bracket.
  std::string skipped = "[";
  for (const reference::SkippedEntry& entry : list.skipped) {
    skipped += std::string(skipped.size() > 1 ? ", " : "") +
               "{\"line\": " + std::to_string(entry.line) +
               ", \"reason\": " + zembra_cli::JsonString(entry.reason) + "}";
  }
  // What the list counts towards the bound of the lists together, as the
  // dialog counts the files of its lists folder.
  return Returned("{\"error\": null, \"bytesCounted\": " +
                  std::to_string(reference::BytesCounted(platform::NativePath(path))) +
                  ", \"maxListsBytes\": " + std::to_string(reference::kMaxListsBytes) +
                  ", \"tps\": " + std::to_string(tps) + ", \"satellites\": " + satellites +
                  "], \"skippedCount\": " + std::to_string(list.skippedCount) +
                  ", \"skipped\": " + skipped + "]}");
}

}  // extern "C"
