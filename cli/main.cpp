// zembra-tp: the headless companion of the Zembra TP tool.
//   zembra-tp build WORKBOOK -o TPFILE   import a workbook and write its TP file
//   zembra-tp check WORKBOOK [--json]    what will not reach the receiver as written
//   zembra-tp cells WORKBOOK             show the cells the import reads
//   zembra-tp show TPFILE [--json]       describe and check a TP file
//   zembra-tp diff OLD NEW               what changed between two TP files
//   zembra-tp export TPFILE -o BOOK.xlsx a workbook that builds the same TP file
//   zembra-tp new LIST --sat 19.2E -o BOOK.xlsx  a workbook started from a TP list
#include <CLI/CLI.hpp>

#include <clocale>
#include <csignal>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/option_checks.h"
#include "os/arguments.h"
#include "os/report_files.h"
#include "os/standard_output.h"
#include "platform/codepage.h"
#include "rules/channel_rules.h"

namespace {
int RunCommand(int rawArgc, char** rawArgv, std::ostream& out);

// The locale's character set is the narrow code page of names and paths
// (numbers stay in the C form). Set up only once a text is converted: help,
// version and usage errors need none of it.
void UseLocaleCharacterSet() { std::setlocale(LC_CTYPE, ""); }
}  // namespace

// Standard output carries the product: a write or close that fails is an
// error with its reason, whatever the command made of it.
int main(int rawArgc, char** rawArgv) {
  os::GuardStandardStreams();
  const int status = RunCommand(rawArgc, rawArgv, os::StandardOutput());
  std::string reason;
  if (!os::CloseStandardOutput(&reason)) {
    os::StandardError() << "zembra-tp: cannot write to standard output: " << reason << '\n';
    return zembra_cli::kCannotWrite;
  }
  return status;
}

namespace {

// Every value the command line can give, whichever command it names.
struct CommandLine {
  std::string workbook, output, other;
  zembra_cli::TpFileOptions options;
  zembra_cli::ListOptions against;
  bool strict = false;
  std::vector<std::string> lists, satellites;
  std::optional<std::string> lnb;
};

const char* const kWorkbook = "the workbook (.xlsx, .xlsm, .xls or .ods, known by its content)";

// A command's exit statuses and one example, in place of the whole footer.
void Footer(CLI::App* command, const char* statuses, const char* example) {
  command->footer(std::string("Exit status: ") + statuses + "\nExample: " + example);
}

// A positional's name says what it is; "TEXT" after it would say nothing.
template <typename Value>
void Positional(CLI::App* command, const char* name, Value& value, const char* what) {
  command->add_option(name, value, what)->required()->type_name("");
}

// An option that may be given again, one value each time.
template <typename Value>
CLI::Option* Repeated(CLI::App* command, const char* name, Value& value, const std::string& what) {
  return command->add_option(name, value, what)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
}

void DeclareBuild(CLI::App* build, CommandLine& line) {
  Positional(build, "WORKBOOK", line.workbook, kWorkbook);
  build->add_option("-o,--output", line.output, "the TP file to write (.bin or .dat)")
      ->required()
      ->type_name("TPFILE");
  build->add_flag("--strict", line.strict,
                  "write nothing (exit 4) when a name would be cut, repeated or lose characters "
                  "to the code page, TPs or rows dropped, or a number read in part");
  Footer(build,
         "0 written; 1 the import failed; 2 wrong usage; 3 the TP file cannot be written; 4 "
         "--strict refused to write.",
         "zembra-tp build --strict channels.xlsx -o channels.bin");
}

void DeclareCheck(CLI::App* check, CommandLine& line) {
  Positional(check, "WORKBOOK", line.workbook, kWorkbook);
  check->add_flag("--json", line.options.json, "the findings as JSON");
  Repeated(check, "--against", line.against.lists,
           "also check each satellite and TP against this published TP list (enigma2 "
           "satellites.xml or a dvbv5 scan file), or the lists in this folder; may be given "
           "again")
      ->type_name("LIST");
  check
      ->add_option("--tolerance", line.against.toleranceMhz,
                   "MHz within which a TP counts as the list's (default 2)")
      ->type_name("MHZ")
      ->check(CLI::Validator(zembra_cli::FiniteWithin(0, 100), "", "MHZ"))
      ->needs("--against");
  Footer(check,
         "0 nothing found; 1 the import failed; 2 wrong usage, or a TP list that cannot be "
         "used; 3 the output cannot be written; 4 found something.",
         "zembra-tp check channels.xlsx --against satellites.xml");
}

void DeclareCells(CLI::App* cells, CommandLine& line) {
  Positional(cells, "WORKBOOK", line.workbook, kWorkbook);
  Footer(cells, "0 done; 1 the import failed; 2 wrong usage; 3 the output cannot be written.",
         "zembra-tp cells channels.xlsx");
}

void DeclareShow(CLI::App* show, CommandLine& line) {
  Positional(show, "TPFILE", line.workbook, "the TP file");
  show->add_flag("--json", line.options.json, "the same as JSON");
  Footer(show,
         "0 a sound TP file; 1 it has findings, or is no TP file; 2 wrong usage, or the file "
         "cannot be read; 3 the output cannot be written.",
         "zembra-tp show channels.bin");
}

void DeclareDiff(CLI::App* diff, CommandLine& line) {
  Positional(diff, "OLD", line.workbook, "the older TP file");
  Positional(diff, "NEW", line.other, "the newer TP file");
  Footer(diff,
         "0 the same; 1 they differ; 2 wrong usage, or a file that cannot be read or is no "
         "TP file; 3 the output cannot be written.",
         "zembra-tp diff old.bin channels.bin");
}

void DeclareExport(CLI::App* exportCommand, CommandLine& line) {
  Positional(exportCommand, "TPFILE", line.workbook, "the TP file");
  exportCommand->add_option("-o,--output", line.output, "the .xlsx workbook to write")
      ->required()
      ->type_name("BOOK");
  Footer(exportCommand,
         "0 written; 1 a name cannot be written, or the TP file has findings (the workbook "
         "is written); 2 wrong usage, or the TP file cannot be read; 3 the workbook cannot be "
         "written.",
         "zembra-tp export channels.bin -o back.xlsx");
}

// "9750/10600, 10700-12750 MHz"
std::string BandText(const rules::LnbBand& b) {
  return (b.lo1 == b.lo2 ? std::to_string(b.lo1)
                         : std::to_string(b.lo1) + "/" + std::to_string(b.lo2)) +
         ", " + std::to_string(b.low) + "-" + std::to_string(b.high) + " MHz";
}

void DeclareNew(CLI::App* newCommand, CommandLine& line) {
  Positional(newCommand, "LIST", line.lists,
             "enigma2 satellites.xml or dvbv5 scan files, or folders of them");
  Repeated(newCommand, "--sat", line.satellites,
           "a satellite's longitude (19.2E, 30W); again for more")
      ->required()
      ->type_name("LONGITUDE");
  newCommand
      ->add_option("--lnb", line.lnb,
                   "universal (" + BandText(rules::kUniversalLnb) + "), c-band (" +
                       BandText(rules::kCBandLnb) +
                       ") or LO1,LO2 in MHz; without it, per satellite the one of the first "
                       "two that takes more of the lists' TPs")
      ->type_name("LNB");
  newCommand
      ->add_option("-o,--output", line.output,
                   "the .xlsx workbook to write: in the import's layout, sorted by frequency, "
                   "at most " +
                       std::to_string(rules::kMaxTpsPerSatellite) +
                       " TPs under a satellite row (the rest under rows of their own, \"Astra "
                       "2\"), as the TP file keeps them")
      ->required()
      ->type_name("BOOK");
  Footer(newCommand,
         "0 written; 2 wrong usage, a TP list that cannot be used, or a --sat that no list "
         "has; 3 the workbook cannot be written.",
         "zembra-tp new satellites.xml --sat 19.2E --sat 13E -o channels.xlsx");
}

void DeclareCharset(CLI::App* command, CommandLine& line) {
  command
      ->add_option("--charset", line.options.charset,
                   "character set of the satellite names (default: the locale's), e.g. GBK")
      ->type_name("CHARSET");
}

// The commands, in the order the help lists them.
struct Command {
  const char* name;
  const char* description;
  void (*declare)(CLI::App*, CommandLine&);
  bool charset;  // takes --charset
  int (*run)(const CommandLine&, std::ostream& out, std::ostream& err);
};
const Command kCommands[] = {
    {"build", "Import WORKBOOK as the tool's Open does and write the 2048-byte TP file.",
     DeclareBuild, false,
     [](const CommandLine& l, std::ostream& out, std::ostream& err) {
       return zembra_cli::RunBuild(l.workbook, l.output, out, err, l.strict);
     }},
    {"check",
     "Import WORKBOOK as build does, write no TP file, and print everything that will not "
     "reach the receiver as the workbook writes it.",
     DeclareCheck, false,
     [](const CommandLine& l, std::ostream& out, std::ostream& err) {
       return zembra_cli::RunCheck(l.workbook, l.options.json, out, err, l.against);
     }},
    {"cells", "Show, for every sheet the import reads, each row's line number and four texts.",
     DeclareCells, false,
     [](const CommandLine& l, std::ostream& out, std::ostream& err) {
       return zembra_cli::RunCells(l.workbook, out, err);
     }},
    {"show", "Describe a TP file and check it against what the import makes.", DeclareShow, true,
     [](const CommandLine& l, std::ostream& out, std::ostream& err) {
       return zembra_cli::RunShow(l.workbook, l.options, out, err);
     }},
    {"diff", "What changed between two TP files, by satellite.", DeclareDiff, true,
     [](const CommandLine& l, std::ostream& out, std::ostream& err) {
       return zembra_cli::RunDiff(l.workbook, l.other, l.options, out, err);
     }},
    {"export", "Write a workbook that `build` turns back into the same TP file.", DeclareExport,
     true,
     [](const CommandLine& l, std::ostream& out, std::ostream& err) {
       return zembra_cli::RunExport(l.workbook, l.output, l.options, out, err);
     }},
    {"new", "Start a workbook from published TP lists: the TPs of each --sat on the LNB's band.",
     DeclareNew, false,
     [](const CommandLine& l, std::ostream& out, std::ostream& err) {
       return zembra_cli::RunNew(l.lists, l.satellites, l.lnb, l.output, out, err);
     }},
};

const Command* CommandNamed(std::string_view name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

void SetFooter(CLI::App& app) {
  // One paragraph a line: the help is wrapped for the console when it is shown.
  // The whole list here; each command's help gives its own statuses.
  app.footer(
      "Exit status: 0 done; 1 the import failed (also when the workbook cannot be read), the "
      "TP file has findings, or the TP files differ; 2 wrong usage, or a TP file or TP list "
      "that cannot be read (or, for diff, is no valid TP file); 3 the output (standard output "
      "included) cannot be written; 4 check found something in a workbook that imports, or "
      "build --strict refused to write. " +
      std::string(os::kClosedPipeForHelp) +
      "\n"
      "Reports: " +
      std::string(os::report_files::kReportPlacesForHelp) +
      "\n"
      "Examples:\n"
      "  zembra-tp check channels.xlsx\n"
      "  zembra-tp check channels.xlsx --against satellites.xml\n"
      "  zembra-tp new satellites.xml --sat 19.2E --sat 13E -o channels.xlsx\n"
      "  zembra-tp build --strict channels.xlsx -o channels.bin\n"
      "  zembra-tp diff old.bin channels.bin");
}

// The texts ready: the locale's character set taken, the --charset known.
bool PrepareTexts(const CommandLine& line, std::ostream& err) {
  UseLocaleCharacterSet();
  if (!line.options.charset.empty() && !platform::CanConvert(line.options.charset)) {
    err << "zembra-tp: unknown character set '" << platform::Printable(line.options.charset)
        << "' (iconv -l lists the known ones)\n";
    return false;
  }
  if (const std::string locale = platform::NarrowCharset(); !platform::CanConvert(locale)) {
    err << "zembra-tp: warning: the locale's character set '" << locale
        << "' cannot be converted here; texts are taken as UTF-8\n";
  }
  if (line.options.json) os::SetTextForms(os::StandardStream::Output, platform::Utf8TextForms());
  return true;
}

int RunCommand(int rawArgc, char** rawArgv, std::ostream& out) {
  os::SetTextForms(os::StandardStream::Output, platform::NarrowTextForms());
  os::SetTextForms(os::StandardStream::Error, platform::NarrowTextForms());
  std::ostream& err = os::StandardError();
  std::vector<std::string> arguments;
  for (const auto& argument : os::CommandLineArguments(rawArgc, rawArgv))
    arguments.push_back(platform::NarrowFromNative(argument));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  const int argc = static_cast<int>(pointers.size());
  char** argv = pointers.data();
  // Past a file size limit (ulimit -f) a write fails with EFBIG and is
  // reported with the output's name, instead of the signal ending us mid-file.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  constexpr const char* kVersion = "zembra-tp " ZEMBRA_VERSION;
  // Asked alone, the version needs no command line declared.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    out << kVersion << '\n';
    return 0;
  }
  const Command* named = argc > 1 ? CommandNamed(argv[1]) : nullptr;
  if (argc > 1 && named == nullptr && argv[1][0] != '-') {
    UseLocaleCharacterSet();
    err << "zembra-tp: unknown command '" << platform::Printable(argv[1])
        << "'; the commands are build, check, cells, show, diff, export and new (zembra-tp "
           "--help)\n";
    return zembra_cli::kUsageError;
  }
  CLI::App app{"Turns a workbook of satellites and transponders into a Zembra TP file.",
               "zembra-tp"};
  app.set_version_flag("--version", kVersion);
  app.require_subcommand(1);
  SetFooter(app);
  // Declaring every subcommand and option is a noticeable part of a start
  // that is paid for each workbook; when the first argument names a
  // subcommand, only that one is declared (help and errors are the same).
  CommandLine line;
  for (const Command& command : kCommands) {
    if (named != nullptr && named != &command) continue;
    CLI::App* declared = app.add_subcommand(command.name, command.description);
    command.declare(declared, line);
    if (command.charset) DeclareCharset(declared, line);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help, version and usage errors as CLI11 words them, wrapped at 80 columns.
    std::ostringstream said, complaint;
    const int code = app.exit(e, said, complaint);
    out << zembra_cli::WrapHelp(said.str());
    err << zembra_cli::WrapHelp(complaint.str());
    return code == 0 ? 0 : zembra_cli::kUsageError;
  }
  if (!PrepareTexts(line, err)) return zembra_cli::kUsageError;
  return CommandNamed(app.get_subcommands().front()->get_name())->run(line, out, err);
}
}  // namespace
