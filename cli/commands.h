#pragma once
// The commands of zembra-tp, apart from argument parsing so tests can run them.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct ImportOutcome;

namespace zembra_cli {

constexpr int kOk = 0;
constexpr int kImportFailed = 1;
constexpr int kUsageError = 2;
constexpr int kCannotWrite = 3;
constexpr int kFindings = 4;  // check found something; build --strict refused

// What a good import made: "6 satellites, 88 TPs, 460 of 2016 record bytes
// used", as build and check say it.
std::string RecordsSummary(const ImportOutcome& outcome);

// Imports the workbook and writes the TP file; returns the exit code. With
// strict, data that the TP file would not hold as the workbook writes it
// (cut or equal names, dropped TPs and rows, numbers read in part) refuses
// the write.
int RunBuild(const std::string& workbook, const std::string& output, std::ostream& out,
             std::ostream& err, bool strict = false);

// Published TP lists to check a workbook against (check --against).
struct ListOptions {
  std::vector<std::string> lists;
  double toleranceMhz = 2.0;
};

// Imports the workbook as build does, writes no TP file, and prints every
// finding: exit 0 with none, 1 when the import fails, 4 with findings, 2
// when a list cannot be read.
int RunCheck(const std::string& workbook, bool json, std::ostream& out, std::ostream& err,
             const ListOptions& against = {});

// Prints the name of every table the import reads, then each row's line
// number and its four cell texts, tab-separated; returns the exit code.
int RunCells(const std::string& workbook, std::ostream& out, std::ostream& err);

}  // namespace zembra_cli

namespace zembra_cli {

// Options of the commands that read TP files.
struct TpFileOptions {
  bool json = false;
  std::string charset;  // of the satellite names; empty for the locale's
};

// Describes a TP file: exit 0 when valid, 1 with findings, 2 when unreadable.
int RunShow(const std::string& tpFile, const TpFileOptions& options, std::ostream& out,
            std::ostream& err);
// What changed between two TP files: exit 0 when equal, 1 when they differ.
int RunDiff(const std::string& oldFile, const std::string& newFile, const TpFileOptions& options,
            std::ostream& out, std::ostream& err);
// Writes a workbook in the import's layout from published TP lists: each
// satellite at the given longitudes with the LNB's local frequencies and
// the lists' TPs on its band ("universal", "c-band" or "LO1,LO2"; without
// it, per satellite the one that takes more of them).
int RunNew(const std::vector<std::string>& lists, const std::vector<std::string>& satellites,
           const std::optional<std::string>& lnb, const std::string& workbook, std::ostream& out,
           std::ostream& err);
// Writes a workbook that `build` turns back into the same TP file.
int RunExport(const std::string& tpFile, const std::string& workbook, const TpFileOptions& options,
              std::ostream& out, std::ostream& err);

}  // namespace zembra_cli
