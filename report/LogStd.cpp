#include "report/LogStd.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "os/clock.h"
#include "os/report_files.h"
#include "os/std_compat.h"
#include "platform/codepage.h"

namespace {

namespace report_files = os::report_files;

// The entry block, one placeholder each for background colour, text colour,
// label and message. Lines end in CR LF; on disk each LF gains another CR.
constexpr std::string_view kEntryTemplate =
    "<div style='text-align:center'>\r\n"
    "  <table style='background:#A4FDB6;border:1px solid #000000;width:800px' "
    "cellpadding='1px' cellspacing='1px'>\r\n"
    "    <tr>\r\n"
    "      <td style='width:800px;word-break:break-all;text-align:Left;background-color:%s;"
    "color:%s;font-size:15px;font-weight:bold;border:1px solid #000000;padding:2px' >\r\n"
    "        %s%s      </td>\r\n"
    "    </tr>\r\n"
    "  </table>\r\n"
    "</div><p>\r\n";

// Process-wide state of the report.
struct ReportState {
  CString moduleDirectory;       // ends in '/', empty until found
  bool checkLogFolder = true;    // cleared by the first GetReportPath
  CString logFolder;             // chosen by the first GetReportPath
  std::string logFolderProblem;  // why the Log folder beside the program cannot be used
  bool reportHeld = false;       // another import held the report past the wait
  std::chrono::milliseconds lockWait = std::chrono::seconds(30);
  bool inMemory = false;  // entries go to `memory`, not to a file (fuzzing)
  std::string memory;
  CString todaysPath;  // the report file of todaysDate (yyyymmdd)
  int todaysDate = 0;
  std::vector<const ReportListener*> listeners;            // of the sessions alive
  int sessions = 0;                                        // ReportSession objects alive
  report_files::Handle lock = report_files::kNone;         // the Log folder's, while sessions > 0
  report_files::Handle sessionFile = report_files::kNone;  // today's report, while sessions > 0
  CString sessionPath;  // the path sessionFile was opened for (or failed to)
  std::string pending;  // entries of the session not yet written
  std::string failure;  // why an entry of the session missed the report
};

ReportState& State() {
  static ReportState state;
  return state;
}

std::recursive_mutex& ReportLock() {
  static std::recursive_mutex lock;
  return lock;
}

CString GetModuleDirectory() {
  CString& cache = State().moduleDirectory;
  if (cache.empty()) cache = platform::NarrowFromNative(report_files::ModuleDirectory() / "");
  return cache;
}

void AppendDecimal(CString& out, std::int32_t value) { out += std::to_string(value); }

void AppendFloat(CString& out, double value) {
  // printf's "%f", with a point whatever LC_NUMERIC says; a float has at
  // most 39 digits before it.
  char buffer[64];
  const auto end =
      compat::to_chars(buffer, buffer + sizeof buffer,
                       static_cast<double>(static_cast<float>(value)), std::chars_format::fixed, 6)
          .ptr;
  out.append(buffer, end);
}

// The entry template cut at its placeholders, its line ends already as they
// reach the disk.
const std::array<CString, 5>& EntryPiecesOnDisk() {
  static const std::array<CString, 5> pieces = [] {
    std::array<CString, 5> out;
    std::size_t piece = 0;
    for (std::size_t i = 0; i < kEntryTemplate.size(); ++i) {
      if (piece + 1 < out.size() && kEntryTemplate.substr(i, 2) == "%s") {
        ++piece;
        ++i;
        continue;
      }
      if (kEntryTemplate[i] == '\n') out[piece] += '\r';
      out[piece] += kEntryTemplate[i];
    }
    return out;
  }();
  return pieces;
}

// Appends the message HTML-escaped, each line feed preceded by a carriage
// return as the text-mode file writes it. Runs of plain bytes are copied
// whole: an import may write millions of entries.
void AppendMessageOnDisk(CString& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t special = text.find_first_of("&<>\n");
    out.append(text.substr(0, special));
    if (special == std::string_view::npos) break;
    switch (text[special]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += "\r\n";
    }
    text.remove_prefix(special + 1);
  }
}

// The first reason an entry did not reach the report; an import tells it.
void NoteFailure(const std::string& why) {
  if (State().failure.empty()) State().failure = why;
}

// The path as it is: each front end shows the failure its own way (escaped
// for a terminal, in UTF-16 in the dialog), so nothing of it is lost here.
std::string Quoted(const CString& path) { return "'" + path + "'"; }

// Opens today's report for appending; kNone, with the reason noted, when it
// cannot be written.
constexpr report_files::Handle kMemoryReport = -2;

report_files::Handle OpenReport(const CString& path) {
  ReportState& state = State();
  if (state.inMemory) return kMemoryReport;
  if (state.reportHeld) return report_files::kNone;  // already told
  std::string why;
  const report_files::Handle file = report_files::OpenForAppend(platform::NativePath(path), &why);
  if (file == report_files::kNone) {
    // The folder's own trouble says more than "No such file or directory".
    NoteFailure(Quoted(path) +
                (state.logFolderProblem.empty()
                     ? why
                     : ": the Log folder cannot be used: " + state.logFolderProblem));
  }
  return file;
}

// Appends bytes to the open report; a failure is noted.
void AppendToReport(report_files::Handle file, const CString& path, std::string_view bytes) {
  if (file == kMemoryReport) {
    State().memory.append(bytes);
    return;
  }
  if (std::string why; !report_files::Append(file, bytes, &why)) NoteFailure(Quoted(path) + why);
}

void CloseReport(report_files::Handle file, const CString& path) {
  if (file == kMemoryReport) return;
  if (std::string why; !report_files::Close(file, &why)) NoteFailure(Quoted(path) + why);
}

// Writes out the session's pending entries.
void FlushSession() {
  ReportState& state = State();
  if (state.sessionFile != report_files::kNone)
    AppendToReport(state.sessionFile, state.sessionPath, state.pending);
  state.pending.clear();
}

void CloseSessionFile() {
  ReportState& state = State();
  FlushSession();
  if (state.sessionFile != report_files::kNone) CloseReport(state.sessionFile, state.sessionPath);
  state.sessionFile = report_files::kNone;
  state.sessionPath.clear();
}

}  // namespace

std::string_view ReportEntryTemplate() { return kEntryTemplate; }

CString BuildReportMessage(const char* format, std::span<const ReportArg> args) {
  CString message;
  if (format != nullptr) message.reserve(std::strlen(format) + 32);
  std::size_t next = 0;
  for (const char* p = format; p != nullptr && *p != '\0'; ++p) {
    if (*p != '%') {  // copy the run of text up to the next conversion
      const std::size_t run = std::strcspn(p, "%");
      message.append(p, run);
      p += run - 1;
      continue;
    }
    const char conversion = p[1];
    if (conversion != 'd' && conversion != 's' && conversion != 'f') continue;  // drop the '%'
    ++p;
    if (next >= args.size()) continue;
    const auto& value = args[next++].value();
    if (conversion == 'd' && std::holds_alternative<std::int32_t>(value)) {
      AppendDecimal(message, std::get<std::int32_t>(value));
    } else if (conversion == 's' && std::holds_alternative<const char*>(value)) {
      message += std::get<const char*>(value);
    } else if (conversion == 'f' && std::holds_alternative<double>(value)) {
      AppendFloat(message, std::get<double>(value));
    }
  }
  return message;
}

CString BuildReportBlock(std::int32_t level, const CString& message) {
  std::string_view background = "#ffffff", color = "#000000", label = "Record:";
  if (level == CLogStd::LevelError) {
    background = "#ff0000", color = "#ffffff", label = "Error:";
  } else if (level == CLogStd::LevelWarning) {
    background = "#FFE645", color = "#000000", label = "Warning:";
  }
  const auto& pieces = EntryPiecesOnDisk();
  CString block;
  block.reserve(kEntryTemplate.size() + 16 + message.size() + message.size() / 4);
  block += pieces[0];
  block += background;
  block += pieces[1];
  block += color;
  block += pieces[2];
  block += label;
  block += pieces[3];
  AppendMessageOnDisk(block, message);
  block += pieces[4];
  return block;
}

CLogStd::CLogStd(std::int32_t line, std::int32_t level)
    : m_strFile("./ExcelReader/source/flashInfoReader"), m_nLine(line), m_nLevel(level) {}

CLogStd::~CLogStd() = default;

void CLogStd::WriteText(const char* message) { WriteEntry(message != nullptr ? message : ""); }

namespace {
// Today's report file; the path is built again only when the date changes,
// as an import may write millions of entries. Called with the report lock held.
const CString& TodaysReportPath() {
  ReportState& state = State();
  if (state.checkLogFolder) {
    state.checkLogFolder = false;
    state.logFolderProblem.clear();
    state.logFolder = platform::NarrowFromNative(
        report_files::ChooseLogFolder(platform::NativePath(GetModuleDirectory()),
                                      &state.logFolderProblem) /
        "");
    state.todaysPath.clear();
  }
  const auto [year, month, day] = os::LocalToday();
  const int date = (year * 100 + month) * 100 + day;
  if (state.todaysPath.empty() || date != state.todaysDate) {
    char name[64];
    std::snprintf(name, sizeof name, "%.4d-%.2d-%.2d.log.html", year, month, day);
    state.todaysPath =
        (state.logFolder.empty() ? GetModuleDirectory() + "Log/" : state.logFolder) + name;
    state.todaysDate = date;
  }
  return state.todaysPath;
}
}  // namespace

CString CLogStd::GetReportPath() {
  std::lock_guard<std::recursive_mutex> guard(ReportLock());
  return TodaysReportPath();
}

void CLogStd::WriteEntry(const CString& message) {
  const CString block = BuildReportBlock(m_nLevel, message);
  {
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    ReportState& state = State();
    const CString& path = TodaysReportPath();
    if (state.sessions == 0) {
      if (const auto file = OpenReport(path); file != report_files::kNone) {
        AppendToReport(file, path, block);
        CloseReport(file, path);
      }
    } else {
      if (state.sessionPath != path) {  // the first entry, or past midnight
        CloseSessionFile();
        state.sessionPath = path;
        state.sessionFile = OpenReport(path);
      }
      // An entry is about 400 bytes: they are written 64 KiB at a time.
      if (state.sessionFile != report_files::kNone) state.pending += block;
      if (state.pending.size() >= (1 << 16)) FlushSession();
    }
    // Under the lock too: the entries reach the listener in the order the
    // file has them, whichever thread writes them.
    for (const ReportListener* listener : state.listeners) (*listener)(m_nLevel, message);
  }
}

namespace {
// Takes the report for the first session alive.
void BeginSession(std::unique_lock<std::recursive_mutex>& guard) {
  ReportState& state = State();
  if (state.sessions++ > 0) return;
  const CString path = TodaysReportPath();
  state.failure.clear();
  state.reportHeld = false;
  if (state.inMemory) {
    state.memory.clear();
    return;
  }
  // Another import, in another process, finishes its report first. The
  // wait is bounded (an import stopped in a debugger must not freeze this
  // one) and does not hold the process's lock, so the dialog stays alive.
  const auto wait = state.lockWait;
  guard.unlock();
  std::string why;
  const report_files::Handle lock =
      report_files::Lock(report_files::LockPath(platform::NativePath(path)), wait, &why);
  guard.lock();
  state.lock = lock;
  if (lock == report_files::kNone && !why.empty()) {
    // Its entries are not mixed into another import's report.
    state.reportHeld = true;
    NoteFailure(Quoted(path) + ": " + why);
    return;
  }
  // The report holds this import alone. Only a file or a link is removed;
  // anything else at the path stays, and the entries will say so.
  report_files::RemoveFileOrLink(platform::NativePath(path));
}
}  // namespace

ReportSession::ReportSession(ReportListener listener) : m_listener(std::move(listener)) {
  std::unique_lock<std::recursive_mutex> guard(ReportLock());
  BeginSession(guard);
  // Heard once the session stands: a constructor that throws leaves no
  // listener behind.
  if (m_listener) State().listeners.push_back(&m_listener);
}

ReportSession::~ReportSession() {
  std::lock_guard<std::recursive_mutex> guard(ReportLock());
  ReportState& state = State();
  std::erase(state.listeners, &m_listener);
  if (--state.sessions > 0) return;
  CloseSessionFile();
  if (state.lock != report_files::kNone)
    report_files::Unlock(std::exchange(state.lock, report_files::kNone));
}

std::string ReportSession::WriteFailure() const {
  std::lock_guard<std::recursive_mutex> guard(ReportLock());
  // Closed here, not when the session ends, so that an error the close
  // reports is told too; a later entry opens the report again.
  CloseSessionFile();
  return State().failure;
}

namespace report_testing {
void SetLockWait(std::chrono::milliseconds wait) {
  std::lock_guard<std::recursive_mutex> guard(ReportLock());
  State().lockWait = wait;
}

void KeepReportInMemory(bool inMemory) {
  std::lock_guard<std::recursive_mutex> guard(ReportLock());
  State().inMemory = inMemory;
}

const std::string& ReportInMemory() { return State().memory; }

void ResetReportState(const CString& moduleDirectory) {
  ReportState& state = State();
  state.moduleDirectory = moduleDirectory;
  state.checkLogFolder = true;
  state.logFolder.clear();
}
}  // namespace report_testing
