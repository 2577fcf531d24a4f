// The dialog's commands in a real wxWidgets dialog: message boxes answered
// through wxWidgets' modal dialog hooks, file choices through our seam.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <fstream>

#include "ExcelReader/source/TpImport.h"
#include "app/FindingsWindow.h"
#include "app/OrvaneDlg.h"
#include "checks/import_checker.h"
#include "platform/codepage.h"
#include "report/LogStd.h"
#include "support/channel_workbook.h"
#include "support/temp_dir.h"

// Unmet or unexpected dialogs fail the test instead of asserting.
class GTestModalHook;
// The macro must be defined before wx/testing.h is included, and the forward declaration above
// lets it name a class that is only defined after the header.
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/testing.h>

// Constructed directly in Run and in the file-dialog test with a file, line and description. It
// checks each modal dialog shown while it exists against the expectations added to it, in the
// order they were added.
class GTestModalHook : public wxTestingModalHook {
 public:
  using wxTestingModalHook::wxTestingModalHook;

 protected:
  // ADD_FAILURE is non-fatal, so the command still returns and the test's later checks still
  // report. The message is turned into UTF-8 because gtest streams narrow strings.
  void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg.utf8_string(); }
};

namespace {

using namespace test_support;

// What one message box showed, filled by AnswerMessage.
struct Shown {
  std::string message;
  std::string caption;
  // Holds only the wxOK and wxYES_NO bits of the style, so a test can compare it with a single
  // value such as wxYES_NO whatever other style bits the box has.
  long buttons;
  // Holds only the bits under wxICON_MASK, so it equals exactly one of wxICON_ERROR,
  // wxICON_WARNING or wxICON_INFORMATION.
  long icon;
  std::string details;  // the extended message, below the text
};

// The findings window, as shown, and how it was answered.
struct SeenFindings {
  // The window's heading and finding lines as it reports them, before any wrapping.
  std::string heading, lines;
  // Whether the view-report button was enabled, so a test can tell whether the window offered a
  // report.
  bool reportEnabled;
  std::string headingShown;   // wrapped, as the window shows it
  std::string headingNarrow;  // wrapped again once the window is made narrower
};
// Run treats these two values as answers for the findings window rather than for a message box.
// They differ from the wxID_OK, wxID_YES and wxID_NO used for message boxes.
constexpr int kCloseFindings = wxID_CLOSE;
constexpr int kViewReport = FindingsWindow::IDC_VIEW_REPORT;

// Answers one findings window. It records what the window shows, narrows it to see the heading
// wrapped again, presses the view-report button if asked, and then closes the window.
class AnswerFindings : public wxExpectModalBase<FindingsWindow> {
 public:
  // Keeps a reference to seen, so the vector must outlive the expectation; Run passes the
  // fixture's findings_.
  AnswerFindings(std::vector<SeenFindings>& seen, int answer) : seen_(seen), answer_(answer) {}

 protected:
  int OnInvoked(FindingsWindow* window) const override {
    wxWindow* report = window->FindWindow(FindingsWindow::IDC_VIEW_REPORT);
    // The entry is pushed with headingNarrow empty and filled in after the resize, because
    // HeadingShown reports the wrapping at the window's current width.
    seen_.push_back({window->Heading().utf8_string(),
                     window->Lines().utf8_string(),
                     report->IsEnabled(),
                     window->HeadingShown().utf8_string(),
                     {}});
    // FromDIP keeps the narrowed size the same in logical pixels on any screen scale.
    window->SetSize(window->FromDIP(wxSize(360, 420)));
    seen_.back().headingNarrow = window->HeadingShown().utf8_string();
    if (answer_ == kViewReport) {  // pressed, then the window is closed
      // The click goes straight to the button's handler, so the window's own reaction, such as
      // calling openReport, runs synchronously before this method returns.
      wxCommandEvent click(wxEVT_BUTTON, FindingsWindow::IDC_VIEW_REPORT);
      report->GetEventHandler()->ProcessEvent(click);
    }
    // wxID_CLOSE is returned whichever answer was given, so pressing the view-report button never
    // changes how the window is dismissed.
    return wxID_CLOSE;
  }

 private:
  std::vector<SeenFindings>& seen_;
  int answer_;
};

// Answers one message box and notes what it showed.
class AnswerMessage : public wxExpectModalBase<wxMessageDialog> {
 public:
  // Like AnswerFindings, it holds shown by reference; Run passes a local vector that lives until
  // Run returns it.
  AnswerMessage(std::vector<Shown>& shown, int answer) : shown_(shown), answer_(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* box) const override {
    const long style = box->GetMessageDialogStyle();
    shown_.push_back({box->GetMessage().utf8_string(), box->GetCaption().utf8_string(),
                      style & (wxOK | wxYES_NO), style & wxICON_MASK,
                      box->GetExtendedMessage().utf8_string()});
    // The given answer becomes the result of the dialog's ShowModal, so it chooses which branch
    // the dialog code takes after the box.
    return answer_;
  }

 private:
  std::vector<Shown>& shown_;
  int answer_;
};

// Builds a COrvaneDlg whose file choosers, report opener and folder listing are lambdas over
// fixture fields. A test sets the next choice, runs a command through Open or Save, and then reads
// back the counts, the opened paths and the findings seen.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with report state tied to its own temporary folder; TearDown clears it
    // again with an empty path.
    report_testing::ResetReportState(dir_.dir());
    DialogServices services;
    // Each chooser counts its calls so a test can prove a chooser was never shown. It returns the
    // stored choice, where std::nullopt plays the part of a cancelled file dialog.
    services.chooseWorkbook = [this](wxWindow*) {
      ++workbookChoices_;
      return nextWorkbook_;
    };
    services.chooseTpFile = [this](wxWindow*) {
      ++tpFileChoices_;
      return nextTpFile_;
    };
    // Records every path handed to the viewer; setting viewerStarts_ to false makes the viewer
    // fail to start.
    services.openReport = [this](const std::string& path) {
      opened_.push_back(path);
      return viewerStarts_;
    };
    // The folders are listed program first and user second, matching the lists tests, which find
    // satellites.xml in the program folder and fall back to the user folder only when the program
    // folder has none.
    services.listFolders = [this] {
      return std::vector<std::filesystem::path>{dir_.path() / "program", dir_.path() / "user"};
    };
    // The dialog is owned through a raw pointer and freed with Destroy in TearDown, the way
    // wxWidgets top-level windows are destroyed.
    dialog_ = new COrvaneDlg(services);
  }
  void TearDown() override {
    dialog_->Destroy();
    report_testing::ResetReportState("");
  }

  std::string Book(const std::string& name, const std::vector<ChannelTable>& tables) {
    const std::string path = (dir_.path() / name).string();
    WriteChannelWorkbook(path, tables);
    return path;
  }
  // One sheet "S" with a satellite row, '#' plus the name, longitude 19.2E and local oscillators
  // 9750 and 10600, followed by one TP at 10729, 22000, V. Its image is ImageBytes({{9750, 10600,
  // 0, 1, name}}, {{10729, 'V', 22000}}).
  std::string GoodBook(const std::string& name, const std::string& satellite) {
    return Book(
        name, {{"S", {{"#" + satellite, "19.2E", "9750", "10600"}, {"", "10729", "22000", "V"}}}});
  }

  // Runs Open with the given choice, answering each message box in turn;
  // kCloseFindings and kViewReport answer the findings window.
  std::vector<Shown> Open(std::optional<std::string> choice, std::vector<int> answers = {}) {
    // Set before the command runs, because the chooser lambda reads it while OnOpenClicked
    // executes.
    nextWorkbook_ = std::move(choice);
    return Run(
        [this] {
          // A default event is enough because the handler is called directly, not through the
          // event loop.
          wxCommandEvent event;
          dialog_->OnOpenClicked(event);
        },
        answers);
  }
  std::vector<Shown> Save(std::optional<std::string> choice, std::vector<int> answers = {}) {
    nextTpFile_ = std::move(choice);
    return Run(
        [this] {
          wxCommandEvent event;
          dialog_->OnSaveClicked(event);
        },
        answers);
  }
  // Adds one expectation per answer, in order, then runs the command and checks that every
  // expectation was met. For example, {wxID_YES, wxID_OK} answers the failure box with Yes and the
  // next box with OK. Findings-window answers are recorded in findings_, so the returned vector
  // lists message boxes only.
  std::vector<Shown> Run(const std::function<void()>& command, const std::vector<int>& answers) {
    std::vector<Shown> shown;
    GTestModalHook hook(__FILE__, __LINE__, "command");
    // The hook keeps references to the expectations, so they are owned here until after
    // CheckUnmetExpectations.
    std::vector<std::unique_ptr<wxModalExpectation>> expectations;
    for (int answer : answers) {
      if (answer == kCloseFindings || answer == kViewReport) {
        expectations.push_back(std::make_unique<AnswerFindings>(findings_, answer));
      } else {
        expectations.push_back(std::make_unique<AnswerMessage>(shown, answer));
      }
      hook.AddExpectation(*expectations.back());
    }
    command();
    // Fails the test if fewer dialogs appeared than answers were given; a dialog with no
    // expectation left is reported through ReportFailure instead.
    hook.CheckUnmetExpectations();
    return shown;
  }

  std::string PathField() const {
    return static_cast<wxTextCtrl*>(dialog_->FindWindow(COrvaneDlg::IDC_PATH))
        ->GetValue()
        .utf8_string();
  }
  std::string Image() const {
    const CBuffer& image = dialog_->image();
    // A buffer with no data, as before any import, gives an empty string; otherwise the m_nSize
    // bytes are copied so images can be compared byte for byte.
    return image.m_pData ? std::string(reinterpret_cast<const char*>(image.m_pData), image.m_nSize)
                         : "";
  }

  TempDir dir_;
  COrvaneDlg* dialog_ = nullptr;
  // std::nullopt means the next file dialog is cancelled.
  std::optional<std::string> nextWorkbook_, nextTpFile_;
  int workbookChoices_ = 0, tpFileChoices_ = 0;
  std::vector<std::string> opened_;
  bool viewerStarts_ = true;
  std::vector<SeenFindings> findings_;
};

// The dialog puts this after the workbook path and a blank line.
const std::string kFailed = "Import excel file failed, do you want to view the error report?";
// The system's words for opening a folder as a file, and for a missing one.
#ifdef _WIN32
const std::string kIsAFolder = "Access denied";
const std::string kNoFolder = "Path not found";
#else
const std::string kIsAFolder = "Is a directory";
const std::string kNoFolder = "No such file or directory";
#endif

TEST_F(DialogTest, TheDialogAsDesigned) {
  EXPECT_EQ(dialog_->GetTitle(), "Zembra_TOOL");
  // Sizes are given in dialog units through wxDLG_UNIT, so the check holds at any font size or
  // screen scale.
  EXPECT_EQ(dialog_->GetClientSize(), wxDLG_UNIT(dialog_, wxSize(168, 73)));
  const long style = dialog_->GetWindowStyleFlag();
  EXPECT_TRUE(style & wxCLOSE_BOX);
  EXPECT_TRUE(style & wxRESIZE_BORDER);
  EXPECT_FALSE(style & (wxMINIMIZE_BOX | wxMAXIMIZE_BOX));
  const wxWindowList& children = dialog_->GetChildren();
  // GetChildren lists the controls in creation order, which is the order of the controls array
  // below.
  ASSERT_EQ(children.size(), 4u);
  struct {
    int id;
    const char* label;
    wxPoint at;
    wxSize size;
  } const controls[] = {{COrvaneDlg::IDC_SAVE, "Save", {116, 41}, {30, 14}},
                        {COrvaneDlg::IDC_OPEN, "Open", {27, 41}, {26, 14}},
                        {COrvaneDlg::IDC_PATH, "", {31, 14}, {117, 13}},
                        {wxID_ANY, "TP :", {14, 17}, {14, 8}}};
  auto child = children.begin();
  for (const auto& c : controls) {
    wxWindow* w = *child++;
    SCOPED_TRACE(c.label);
    // The static label has no fixed id, so only its text and geometry are checked.
    if (c.id != wxID_ANY) {
      EXPECT_EQ(w->GetId(), c.id);
    }
    EXPECT_EQ(w->GetLabel(), c.label);
    EXPECT_EQ(w->GetPosition(), wxDLG_UNIT(dialog_, c.at));
    EXPECT_EQ(w->GetSize(), wxDLG_UNIT(dialog_, c.size));
  }
  EXPECT_EQ(dialog_->GetDefaultItem(), dialog_->FindWindow(COrvaneDlg::IDC_SAVE));
  EXPECT_TRUE(static_cast<wxTextCtrl*>(dialog_->FindWindow(COrvaneDlg::IDC_PATH))->IsEditable());
  EXPECT_TRUE(dialog_->GetIcons().GetIconCount() >= 3u);
}

TEST_F(DialogTest, SaveAtStartAsksForAWorkbookFirst) {
  // Save is run twice to show that the warning comes again on a second press while no workbook has
  // been opened.
  EXPECT_EQ(Save(std::nullopt, {wxID_OK}).front().message, "Please choose to TP file!");
  const auto shown = Save(std::nullopt, {wxID_OK});
  EXPECT_EQ(shown.front().caption, "Error");
  EXPECT_EQ(shown.front().icon, wxICON_WARNING);
  // The TP chooser count stays at zero: the warning comes before any file dialog.
  EXPECT_EQ(tpFileChoices_, 0);
}

TEST_F(DialogTest, CancelledOpenChangesNothing) {
  const std::string a = GoodBook("a.xlsx", "A");
  Open(a);
  const std::string image = Image();
  // A cancelled choice shows no message box at all.
  EXPECT_TRUE(Open(std::nullopt).empty());
  EXPECT_EQ(dialog_->workbookPath(), a);
  EXPECT_EQ(PathField(), a);
  EXPECT_EQ(Image(), image);
}

TEST_F(DialogTest, AFailedImportOffersTheReport) {
  const std::string bad = Book("bad.xlsx", {{"S", {{"#A", "1", "1", "1"}}}});
  auto shown = Open(bad, {wxID_NO});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, bad + "\n\n" + kFailed);
  // The reason, as check tells it, and where the report is: an operator
  // with no program for the report still reads why.
  EXPECT_NE(shown[0].details.find("line 2 of 'S': "), std::string::npos) << shown[0].details;
  EXPECT_NE(shown[0].details.find("\n\nThe report: " + CLogStd::GetReportPath()), std::string::npos)
      << shown[0].details;
  EXPECT_EQ(shown[0].caption, "error");
  EXPECT_EQ(shown[0].buttons, wxYES_NO);
  EXPECT_EQ(shown[0].icon, wxICON_ERROR);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(dialog_->workbookPath(), bad);
  // The field still holds no path, because no import has succeeded yet, while workbookPath follows
  // the last choice, even a failed one.
  EXPECT_EQ(PathField(), "");
  // Answering Yes hands the report's path to openReport exactly once.
  Open(bad, {wxID_YES});
  EXPECT_EQ(opened_, std::vector<std::string>{CLogStd::GetReportPath()});
  // No image yet: Save says so and writes nothing.
  shown = Save(std::string("never.bin"), {wxID_OK});
  EXPECT_EQ(shown[0].message, "There is no TP data to save, please open a valid Excel file first!");
  EXPECT_EQ(shown[0].caption, "Error");
  EXPECT_EQ(tpFileChoices_, 0);
  // The error first, however many warnings come before it.
  std::vector<ChannelRow> rows = {{"#A", "19.2E", "9750", "10600"}};
  for (int i = 0; i < 6; ++i) rows.push_back({"", "", "27500", "V"});
  rows.push_back({"", "11778", "27500", "X"});
  const auto warned = Open(Book("warned.xlsx", {{"S", rows}}), {wxID_NO});
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].details.find("line 9 of 'S': Polar(LocalFre2) \"X\" is not H or V"), 0u)
      << warned[0].details;
}

TEST_F(DialogTest, AReportThatCannotBeShownOrWrittenIsNeverAnOfferThatDoesNothing) {
  const std::string bad = Book("bad.xlsx", {{"S", {{"#A", "1", "1", "1"}}}});
  // After Yes, the viewer fails to start, so a second box names where the report is.
  viewerStarts_ = false;
  auto shown = Open(bad, {wxID_YES, wxID_OK});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].message, "The report could not be shown; it is " + CLogStd::GetReportPath());
  EXPECT_EQ(shown[1].caption, "warning");
  // A folder where today's report goes: there is no report to offer.
  std::filesystem::remove(CLogStd::GetReportPath());
  std::filesystem::create_directory(CLogStd::GetReportPath());
  shown = Open(bad, {wxID_OK});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message,
            bad + "\n\nImport excel file failed, and the report could not be written: '" +
                CLogStd::GetReportPath() + "': " + kIsAFolder);
  EXPECT_EQ(shown[0].caption, "error");
  EXPECT_EQ(shown[0].buttons, wxOK);
  // The one opened path is from the first Open; the second offered nothing to open.
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(DialogTest, AGoodImportThenAFailedOneSavesTheGoodImage) {
  const std::string a = GoodBook("a.xlsx", "A");
  EXPECT_TRUE(Open(a).empty());
  EXPECT_EQ(PathField(), a);
  const std::string imageOfA = ImageBytes({{9750, 10600, 0, 1, "A"}}, {{10729, 'V', 22000}});
  EXPECT_EQ(Image(), imageOfA);
  // A failed import after a good one keeps the field and the image of the good one.
  Open(Book("b.xlsx", {{"S", {{"#B", "1", "1", "1"}}}}), {wxID_NO});
  EXPECT_EQ(PathField(), a);
  const std::string target = (dir_.path() / "out.bin").string();
  // A new name: asked first; "No" writes nothing.
  auto shown = Save(target, {wxID_NO});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, target + "\nThis file does not exist.\nDo you want to create it?");
  EXPECT_EQ(shown[0].caption, "Save As");
  EXPECT_EQ(shown[0].buttons, wxYES_NO);
  EXPECT_FALSE(std::filesystem::exists(target));
  // Yes to the create question, then OK to the success box.
  shown = Save(target, {wxID_YES, wxID_OK});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].message, target + "\n\nSuccess!");
  EXPECT_EQ(shown[1].caption, "Info");
  EXPECT_EQ(shown[1].icon, wxICON_INFORMATION);
  EXPECT_EQ(ReadFileBytes(target), imageOfA);
  // A file that is there already is not asked about (the file dialog asked
  // whether to replace it).
  shown = Save(target, {wxID_OK});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, target + "\n\nSuccess!");
}

TEST_F(DialogTest, ASecondGoodImportReplacesTheImage) {
  Open(GoodBook("a.xlsx", "A"));
  const std::string b = GoodBook("b.xlsx", "B");
  Open(b);
  EXPECT_EQ(PathField(), b);
  // A path longer than the field is shown to its end: the file's name.
  const auto* field = static_cast<wxTextCtrl*>(dialog_->FindWindow(COrvaneDlg::IDC_PATH));
  // The insertion point at the end scrolls the field so that the file name stays visible.
  EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition());
  EXPECT_EQ(Image(), ImageBytes({{9750, 10600, 0, 1, "B"}}, {{10729, 'V', 22000}}));
}

// Findings of what the TP file holds but the receiver will not use as meant
// are told as such, not as data the TP file loses.
TEST_F(DialogTest, TheHeadingTellsWhatKindOfFindingsTheWindowHolds) {
  // The same TP written twice gives exactly one tp-duplicate finding.
  const std::string book = Book("twice.xlsx", {{"S",
                                                {{"#A", "19.2E", "9750", "10600"},
                                                 {"", "10729", "22000", "V"},
                                                 {"", "10729", "22000", "V"}}}});
  EXPECT_TRUE(Open(book, {kCloseFindings}).empty());
  ASSERT_EQ(findings_.size(), 1u);
  EXPECT_EQ(findings_[0].heading,
            book +
                "\nis imported; the TP file holds it as written, but not all of it will work on "
                "the receiver as meant: 1 finding (1 tp-duplicate).");
}

// A workbook with report entries: the findings window holds them (and
// every other finding) and offers the report.
TEST_F(DialogTest, AGoodImportWithReportEntriesShowsTheFindingsAndOffersTheReport) {
  std::vector<ChannelRow> rows = {{"#A", "19.2E", "9750", "10600"}};
  for (int i = 0; i < 21; ++i) rows.push_back({"", std::to_string(10700 + i), "27500", "H"});
  // The '&' in the name checks that the heading shows it literally rather than as a mnemonic
  // marker.
  const std::string book = Book("R&D.xlsx", {{"S", rows}});
  EXPECT_TRUE(Open(book, {kViewReport}).empty());
  ASSERT_EQ(findings_.size(), 1u);
  EXPECT_NE(findings_[0].headingShown.find("R&D.xlsx"), std::string::npos)
      << "a '&' is shown as it is: " << findings_[0].headingShown;
  EXPECT_EQ(findings_[0].heading,
            book +
                "\nis imported; the TP file will not hold all of it as written: 1 finding "
                "(1 tp-limit).\nThe report: " +
                CLogStd::GetReportPath());
  EXPECT_NE(findings_[0].lines.find("tp-limit: line 23 of 'S': 1 TP past the 20th of the "
                                    "satellite on line 2 of 'S' (line 23) is not written"),
            std::string::npos)
      << findings_[0].lines;
  EXPECT_TRUE(findings_[0].reportEnabled);
  EXPECT_EQ(opened_, std::vector<std::string>{CLogStd::GetReportPath()});
  // The image is 2048 bytes even though one TP is left out.
  EXPECT_EQ(Image().size(), 2048u);
}

// The window lists what zembra-tp check lists, line for line, and the image
// is the one the import alone makes.
TEST_F(DialogTest, TheFindingsWindowListsWhatCheckFinds) {
  const std::string book = (dir_.path() / "mistakes.xlsx").string();
  std::filesystem::copy_file(ZEMBRA_TEST_DATA "/operator_mistakes.xlsx", book);
  EXPECT_TRUE(Open(book, {kCloseFindings}).empty());
  ASSERT_EQ(findings_.size(), 1u);
  // The expected lines are built independently with the checker, in the same form as the window:
  // kind, ": ", the text for display, a newline, and a further newline between entries.
  checks::ImportChecker checker(book);
  CBuffer image;
  ImportWorkbook(book, image, &checker);
  std::string lines;
  for (const checks::Finding& f : checker.Findings())
    lines += std::string(lines.empty() ? "" : "\n") + checks::KindName(f.kind) + ": " +
             platform::DisplayUtf8(checks::FindingText(f)) + "\n";
  EXPECT_EQ(findings_[0].lines, lines);
  EXPECT_NE(findings_[0].heading.find(checker.CountsText()), std::string::npos);
  // Made narrower, the window wraps its heading anew.
  const auto lineCount = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
  };
  // More newlines after narrowing shows the heading is wrapped again on resize, not once when the
  // window is built.
  EXPECT_GT(lineCount(findings_[0].headingNarrow), lineCount(findings_[0].headingShown))
      << findings_[0].headingNarrow;
  EXPECT_GE(checker.Total(), 11u);
  CBuffer plain;
  // An import without a checker gives the same bytes, so checking never changes the image.
  ImportWorkbook(book, plain);
  EXPECT_EQ(Image(), std::string(reinterpret_cast<const char*>(plain.m_pData), plain.m_nSize));
  EXPECT_TRUE(opened_.empty());
}

// A satellites.xml beside the program finds a TP typed wrong; a file of
// "lists" that is no list is named with why, and the import goes on; the
// TP file is the same as without the lists. Without lists beside the
// program, those of the per-user folder are used.
TEST_F(DialogTest, ListsBesideTheProgramFindATypo) {
  // The workbook has 11787 V, while the list holds 11778; the findings later name both
  // frequencies.
  const std::string book = Book(
      "typo.xlsx", {{"S", {{"#Astra", "19.2E", "9750", "10600"}, {"", "11787", "27500", "V"}}}});
  // With no lists, no findings window and no message box appear; the image is kept to compare
  // against later.
  EXPECT_TRUE(Open(book).empty()) << "nothing to tell without lists";
  const std::string image = Image();
  const std::filesystem::path program = dir_.path() / "program";
  std::filesystem::create_directories(program / "lists");
  std::filesystem::copy_file(ZEMBRA_TEST_DATA "/lists/satellites.xml", program / "satellites.xml");
  std::ofstream(program / "lists" / "notes.txt") << "not a list\n";
  // A file that is no list: what the lists lack may be in it, so no TP is
  // called missing.
  EXPECT_TRUE(Open(book, {kCloseFindings}).empty());
  ASSERT_EQ(findings_.size(), 1u);
  const std::string& heading = findings_[0].heading;
  EXPECT_NE(heading.find("\nChecked against: satellites.xml, 4 satellites (in " + program.string() +
                         ")."),
            std::string::npos)
      << heading;
  EXPECT_NE(heading.find("\nNot used: '" + (program / "lists" / "notes.txt").string() + "': "),
            std::string::npos)
      << heading;
  EXPECT_NE(heading.find("\nNot every list could be read, so no satellite or TP is called "
                         "missing from them."),
            std::string::npos)
      << heading;
  EXPECT_EQ(findings_[0].lines, "");
  std::filesystem::remove(program / "lists" / "notes.txt");
  EXPECT_TRUE(Open(book, {kCloseFindings}).empty());
  ASSERT_EQ(findings_.size(), 2u);
  // The lists disagree; the TP file holds what the workbook writes.
  EXPECT_EQ(findings_[1].heading.substr(0, book.size() + 95),
            book +
                "\nis imported; the TP file holds all of it as written, but the lists disagree "
                "with it: 1 finding");
  EXPECT_NE(findings_[1].lines.find("11787 V"), std::string::npos) << findings_[1].lines;
  EXPECT_NE(findings_[1].lines.find("11778"), std::string::npos) << findings_[1].lines;
  EXPECT_FALSE(findings_[1].reportEnabled) << "the import wrote no report";
  // The lists change what is told, never the bytes written.
  EXPECT_EQ(Image(), image);

  const std::filesystem::path user = dir_.path() / "user";
  std::filesystem::create_directories(user);
  // With the program folder left holding neither satellites.xml nor lists, the user folder's copy
  // is used and named.
  std::filesystem::rename(program / "satellites.xml", user / "satellites.xml");
  std::filesystem::remove_all(program / "lists");
  EXPECT_TRUE(Open(book, {kCloseFindings}).empty());
  ASSERT_EQ(findings_.size(), 3u);
  EXPECT_NE(findings_[2].heading.find("(in " + user.string() + ")"), std::string::npos)
      << findings_[2].heading;
}

// A folder of many lists is told in a line; a "lists" that is no folder is
// named with why, even for a workbook with nothing else to tell.
TEST_F(DialogTest, ListsBesideTheProgramAreToldInShort) {
  const std::string clean = GoodBook("clean.xlsx", "Astra");
  const std::filesystem::path program = dir_.path() / "program";
  std::filesystem::create_directories(program / "lists");
  // Four copies of a list with 4 satellites each are told as 4 lists with 16 satellites.
  for (const char* name : {"a.xml", "b.xml", "c.xml", "d.xml"})
    std::filesystem::copy_file(ZEMBRA_TEST_DATA "/lists/satellites.xml", program / "lists" / name);
  const std::string typo = Book(
      "typo.xlsx", {{"S", {{"#Astra", "19.2E", "9750", "10600"}, {"", "11787", "27500", "V"}}}});
  EXPECT_TRUE(Open(typo, {kCloseFindings}).empty());
  ASSERT_EQ(findings_.size(), 1u);
  EXPECT_NE(findings_[0].heading.find("\nChecked against: 4 lists with 16 satellites (in "),
            std::string::npos)
      << findings_[0].heading;

  std::filesystem::remove_all(program / "lists");
  // A plain file named lists is reported even for a clean workbook.
  std::ofstream(program / "lists") << "a file, not a folder\n";
  EXPECT_TRUE(Open(clean, {kCloseFindings}).empty());
  ASSERT_EQ(findings_.size(), 2u);
  const std::string told =
      clean +
      "\nis imported; nothing found that the TP file would not hold as written.\n"
      "Not used: '" +
      (program / "lists").string() + "': it is no folder (";
  // Only the prefix is compared, because the reason in parentheses is the system's wording.
  EXPECT_EQ(findings_[1].heading.substr(0, told.size()), told);
  EXPECT_EQ(findings_[1].lines, "");
}

TEST_F(DialogTest, TheTpBoxGrowsWithTheDialog) {
  wxWindow* path = dialog_->FindWindow(COrvaneDlg::IDC_PATH);
  wxWindow* save = dialog_->FindWindow(COrvaneDlg::IDC_SAVE);
  const wxSize field = path->GetSize();
  const wxPoint savedAt = save->GetPosition();
  dialog_->SetClientSize(dialog_->GetClientSize() + wxSize(200, 0));
  // SendSizeEvent makes the layout run at once, with no event loop.
  dialog_->SendSizeEvent();
  // All 200 extra pixels go to the path field's width, while Save keeps its place and the field
  // keeps its origin.
  EXPECT_EQ(path->GetSize(), field + wxSize(200, 0));
  EXPECT_EQ(save->GetPosition(), savedAt);
  EXPECT_EQ(path->GetPosition(), wxDLG_UNIT(dialog_, wxPoint(31, 14)));
}

// The file dialogs are titled as the system's own.
TEST_F(DialogTest, TheFileDialogsAreTitledOpenAndSaveAs) {
  // Records the file dialog's message, which is its title, and cancels.
  class Cancel : public wxExpectModalBase<wxFileDialog> {
   public:
    explicit Cancel(std::string& title) : title_(title) {}

   protected:
    int OnInvoked(wxFileDialog* dialog) const override {
      title_ = dialog->GetMessage().utf8_string();
      return wxID_CANCEL;
    }

   private:
    std::string& title_;
  };
  // The desktop services show real wxFileDialogs, which the hook intercepts below.
  const DialogServices desktop = DialogServices::Desktop();
  std::string open, save;
  Cancel openCancel(open), saveCancel(save);
  GTestModalHook hook(__FILE__, __LINE__, "file dialogs");
  hook.AddExpectation(openCancel);
  hook.AddExpectation(saveCancel);
  // A cancelled dialog yields an empty optional.
  EXPECT_FALSE(desktop.chooseWorkbook(dialog_));
  EXPECT_FALSE(desktop.chooseTpFile(dialog_));
  hook.CheckUnmetExpectations();
  EXPECT_EQ(open, "Open");
  EXPECT_EQ(save, "Save As");
}

TEST_F(DialogTest, AWorkbookWithoutTheColumnsSaysWhichItLooksFor) {
  ChannelTable notes{"Notes", {{"x"}}};
  // A header with none of the four expected columns, so no sheet qualifies.
  notes.header = {"Remarks"};
  const auto shown = Open(Book("notes.xlsx", {notes}), {wxID_OK});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message,
            (dir_.path() / "notes.xlsx").string() +
                "\n\nNo sheet of this Excel file has the columns ProgName(SateName), "
                "Fre(Longitude), SymbolRate(LocalFre1) and Polar(LocalFre2)!");
  EXPECT_EQ(shown[0].caption, "warning");
  EXPECT_EQ(shown[0].buttons, wxOK);
  // Even then an image is made: the one for no satellites and no TPs.
  EXPECT_EQ(Image(), ImageBytes({}, {}));
}

TEST_F(DialogTest, AFailedSaveShowsWhyAndLeavesTheOldFile) {
  Open(GoodBook("a.xlsx", "A"));
  // Yes answers the create question; the second box reports that the folder is missing, and no
  // file is written.
  auto shown = Save((dir_.path() / "missing" / "tp.bin").string(), {wxID_YES, wxID_OK});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[1].message.find(kNoFolder), std::string::npos) << shown[1].message;
  EXPECT_EQ(shown[1].icon, wxICON_ERROR);
  // With no answers given, any dialog at all would fail the test through the hook.
  EXPECT_TRUE(Save(std::nullopt).empty()) << "a cancelled save shows nothing";
}

}  // namespace
