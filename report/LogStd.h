#pragma once
// CLogStd writes one entry of the import report: a coloured HTML block
// appended to today's report file, "Log/YYYY-MM-DD.log.html" beside the
// program. An entry is written by constructing a CLogStd with the reporting
// line and a level, calling WriteText or WriteFormat once, and destroying it.
// Writing never fails outward: an entry that cannot be written is dropped
// (and a ReportSession remembers that it was).
#include <array>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/strings.h"

// One argument of CLogStd::WriteFormat: an integer for "%d", a byte string
// for "%s", a double for "%f".
class ReportArg {
 public:
  template <std::integral T>
  ReportArg(T value) : value_(static_cast<std::int32_t>(value)) {}
  ReportArg(double value) : value_(value) {}
  ReportArg(const char* text) : value_(text != nullptr ? text : "") {}
  ReportArg(const CString& text) : value_(text.c_str()) {}

  const std::variant<std::int32_t, const char*, double>& value() const { return value_; }

 private:
  std::variant<std::int32_t, const char*, double> value_;
};

// Builds a report message from a format that knows "%d", "%s" and "%f" only:
// "%f" narrows its double to float first; "%" before any other byte is
// dropped and consumes nothing; a trailing "%" is dropped. A conversion whose
// argument is missing or of another kind writes nothing.
CString BuildReportMessage(const char* format, std::span<const ReportArg> args);

// The entry block as written by the program: four "%s" placeholders for
// background colour, text colour, label and message; lines end in CR LF.
std::string_view ReportEntryTemplate();

// The HTML block of one entry as it reaches the disk (every line feed
// preceded by a carriage return), with the message HTML-escaped.
CString BuildReportBlock(std::int32_t level, const CString& message);

class CLogStd {
 public:
  enum : std::int32_t { LevelError = 1, LevelWarning = 2 };

  CLogStd(std::int32_t line, std::int32_t level);
  virtual ~CLogStd();
  CLogStd(const CLogStd&) = delete;
  CLogStd& operator=(const CLogStd&) = delete;

  void WriteText(const char* message);

  template <typename... Args>
  void WriteFormat(const char* format, const Args&... args) {
    const std::array<ReportArg, sizeof...(Args)> list{ReportArg(args)...};
    WriteEntry(BuildReportMessage(format, list));
  }

  // Full path of today's report file. The first call of a run makes sure
  // the "Log" folder exists; when it cannot be created or written beside the
  // program, or the program is installed in a system folder such as
  // /usr/bin, the report goes to $XDG_STATE_HOME/zembra-tool/Log/ instead.
  static CString GetReportPath();

 private:
  void WriteEntry(const CString& message);

  CString m_strFile;
  [[maybe_unused]] std::int32_t m_nLine;  // where the entry came from; kept, not written
  std::int32_t m_nLevel;
};

// Told of every entry written while a session lives (level, message),
// whether or not it reached the file; an import counts and keeps them so.
using ReportListener = std::function<void(std::int32_t level, const CString& message)>;

// One import's hold on the report. It waits until no other import (in this
// process or another: an advisory lock on the Log folder's ".lock" file)
// holds the report, then clears today's report so that it holds this import
// alone, and keeps the report open until it ends, writing entries out 64 KiB
// at a time (an import may write a million entries). It remembers whether
// every entry reached the file: a report on a full disk, or a pipe or
// folder at its path, is then told to the operator instead of a report.
// Its listener hears the entries written while it lives.
class ReportSession {
 public:
  explicit ReportSession(ReportListener listener = {});
  ~ReportSession();
  ReportSession(const ReportSession&) = delete;
  ReportSession& operator=(const ReportSession&) = delete;

  // Empty while every entry of the session reached the report, the close
  // included; else why one did not (the file and the system's reason). The
  // file's name is in it as it is: show it with platform::Printable or
  // DisplayUtf8.
  std::string WriteFailure() const;

 private:
  ReportListener m_listener;
};

namespace report_testing {
// Starts the process-wide report state afresh as if the program lived in
// moduleDirectory (ending in '/'): the Log folder is looked for again.
void ResetReportState(const CString& moduleDirectory);
// How long a session waits for another process's import (30 s unless set).
void SetLockWait(std::chrono::milliseconds wait);
// Keeps the report's bytes in memory instead of a file (the import's fuzz
// target runs thousands of imports a second); each session starts it afresh.
void KeepReportInMemory(bool inMemory);
const std::string& ReportInMemory();
}  // namespace report_testing
