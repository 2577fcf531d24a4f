#include "app/OrvaneDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "ExcelReader/source/SatelliteReader.h"
#include "ExcelReader/source/TpImport.h"
#include "app/FindingsWindow.h"
#include "app/icons/zembra_icon_16.xpm"
#include "app/icons/zembra_icon_32.xpm"
#include "app/icons/zembra_icon_48.xpm"
#include "checks/import_checker.h"
#include "os/output_file.h"
#include "platform/codepage.h"
#include "reference/lists_beside.h"
#include "report/LogStd.h"
#include "rules/channel_rules.h"
#include "text/plural.h"

namespace {

// Positions and sizes in dialog units, as the dialog was designed.
wxPoint Du(wxWindow* w, int x, int y) { return wxDLG_UNIT(w, wxPoint(x, y)); }
wxSize DuSize(wxWindow* w, int cx, int cy) { return wxDLG_UNIT(w, wxSize(cx, cy)); }

// A path or a message that holds one, as the dialog shows it: every
// character whole (a Windows path outside the ANSI code page included), and
// control characters escaped.
wxString Shown(const std::string& narrow) {
  return wxString::FromUTF8(platform::DisplayUtf8(narrow));
}

wxString NoSatelliteText() {
  return wxString::Format("No sheet of this Excel file has the columns %s, %s, %s and %s!",
                          rules::kColumns[0], rules::kColumns[1], rules::kColumns[2],
                          rules::kColumns[3]);
}

// At most this many lists are named one by one, and as many files that are
// no list: a folder of scan files is told in a line.
constexpr std::size_t kListsNamed = 3;

// "Checked against: satellites.xml, 41 satellites (in FOLDER)." or "116
// lists with 116 satellites", then the files that are not used, with why.
wxString ListsText(const reference::ListsBeside& beside) {
  wxString text;
  std::size_t satellites = 0, skipped = 0;
  for (std::size_t k = 0; k < beside.lists.size(); ++k) {
    const reference::TpList& list = beside.lists[k];
    satellites += list.satellites.size();
    skipped += list.skippedCount;
    if (beside.lists.size() > kListsNamed) continue;
    text += (k == 0 ? "Checked against: " : "; ") + Shown(beside.names[k]) + ", " +
            text::Plural(list.satellites.size(), "satellite", "satellites");
    if (!list.skipped.empty()) {
      text += " (" + text::Plural(list.skippedCount, "entry", "entries") + " skipped; line " +
              std::to_string(list.skipped[0].line) + ": " +
              wxString::FromUTF8(list.skipped[0].reason) + ")";
    }
  }
  if (beside.lists.size() > kListsNamed) {
    text = "Checked against: " + text::Plural(beside.lists.size(), "list", "lists") + " with " +
           text::Plural(satellites, "satellite", "satellites");
    if (skipped > 0) text += " (" + text::Plural(skipped, "entry", "entries") + " skipped)";
  }
  if (!beside.lists.empty())
    text += " (in " + Shown(platform::NarrowFromNative(beside.folder)) + ").";
  const auto line = [&text](const wxString& sentence) {
    text += (text.empty() ? "" : "\n") + sentence;
  };
  for (std::size_t k = 0; k < beside.unusable.size() && k < kListsNamed; ++k)
    line("Not used: " + Shown(beside.unusable[k]));
  if (beside.unusable.size() > kListsNamed) {
    line("Not used: " +
         text::Plural(beside.unusable.size() - kListsNamed, "more file", "more files") + ".");
  }
  if (beside.notRead > 0) {
    line("Not read: " + text::Plural(beside.notRead, "file", "files") +
         " in lists (the lists are read up to " + std::to_string(reference::kMaxListsBytes >> 20) +
         " MiB together).");
  }
  if (!beside.Complete() && !beside.lists.empty())
    line("Not every list could be read, so no satellite or TP is called missing from them.");
  return text;
}

// A finding a paragraph, with its kind as zembra-tp check names it: a long
// one wraps, and the next still stands apart.
wxString FindingLines(const checks::ImportChecker& checker) {
  wxString lines;
  for (const checks::Finding& f : checker.Findings()) {
    lines += (lines.empty() ? "" : "\n") + wxString(checks::KindName(f.kind)) + ": " +
             Shown(checks::FindingText(f)) + "\n";
  }
  if (checker.Findings().size() < checker.Total())
    lines += wxString::Format("(the first %zu of each kind are listed)\n",
                              checks::ImportChecker::kKeptPerKind);
  return lines;
}

// At most this many findings of a failed import are shown in its box.
constexpr std::size_t kFindingsShown = 5;

// Why an import failed, as zembra-tp check tells it (each report entry with
// its sheet, line and what to do), its errors first: the box says it, so
// that an operator with no program for the report still reads why.
wxString FailureReason(const checks::ImportChecker& checker, const ImportOutcome& outcome) {
  std::vector<const checks::Finding*> findings;
  for (const checks::Finding& f : checker.Findings()) findings.push_back(&f);
  std::stable_partition(findings.begin(), findings.end(),
                        [](const checks::Finding* f) { return f->fails; });
  wxString reason;
  for (std::size_t k = 0; k < findings.size() && k < kFindingsShown; ++k) {
    wxString text = Shown(checks::FindingText(*findings[k]));
    text.Replace("\r\n", "\n");
    text.Trim();
    reason += (reason.empty() ? "" : "\n\n") + text;  // apart, as in the findings window
  }
  if (checker.Total() > kFindingsShown) {
    reason += "\n" + wxString::Format(
                         "(and %s more)",
                         text::Plural(checker.Total() - kFindingsShown, "finding", "findings"));
  }
  if (outcome.reportWritten())
    reason += (reason.empty() ? "" : "\n\n") + ("The report: " + Shown(outcome.reportPath));
  return reason;
}

}  // namespace

COrvaneDlg::COrvaneDlg(DialogServices services)
    : wxDialog(nullptr, IDD_MAIN, "Zembra_TOOL", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_services(std::move(services)) {
  m_icon.AddIcon(wxIcon(zembra_icon_16_xpm));
  m_icon.AddIcon(wxIcon(zembra_icon_32_xpm));
  m_icon.AddIcon(wxIcon(zembra_icon_48_xpm));
  SetIcons(m_icon);

  // Created in tab order: Save, Open, the path field, its label.
  auto* save = new wxButton(this, IDC_SAVE, "Save", Du(this, 116, 41), DuSize(this, 30, 14));
  new wxButton(this, IDC_OPEN, "Open", Du(this, 27, 41), DuSize(this, 26, 14));
  m_pathField = new wxTextCtrl(this, IDC_PATH, wxEmptyString, Du(this, 31, 14),
                               DuSize(this, 117, 13), wxTE_LEFT);
  new wxStaticText(this, wxID_ANY, "TP :", Du(this, 14, 17), DuSize(this, 14, 8), wxALIGN_LEFT);
  save->SetDefault();
  save->SetFocus();
  SetClientSize(DuSize(this, 168, 73));
  SetMinClientSize(DuSize(this, 168, 73));
  Centre();
  // The TP box grows with the dialog; the other controls keep their places.
  Bind(wxEVT_SIZE, &COrvaneDlg::OnSize, this);

  Bind(wxEVT_BUTTON, &COrvaneDlg::OnOpenClicked, this, IDC_OPEN);
  Bind(wxEVT_BUTTON, &COrvaneDlg::OnSaveClicked, this, IDC_SAVE);
  // Escape ends the program like the close box. wxDialog maps Escape only to
  // a Cancel or OK button, and this dialog has neither.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      Close();
    } else {
      event.Skip();
    }
  });
}

COrvaneDlg::~COrvaneDlg() = default;

void COrvaneDlg::OnSize(wxSizeEvent& event) {
  const int right = Du(this, 168 - 31 - 117, 0).x;  // the margin right of the TP box
  const int width = GetClientSize().x - m_pathField->GetPosition().x - right;
  m_pathField->SetSize(std::max(width, DuSize(this, 117, 13).x), m_pathField->GetSize().y);
  event.Skip();
}

int COrvaneDlg::ShowMessage(const wxString& text, const wxString& caption, long style,
                            const wxString& details) {
  wxMessageDialog box(this, text, caption, style);
  if (!details.empty()) box.SetExtendedMessage(details);
  return box.ShowModal();
}

int COrvaneDlg::ShowMessage(const std::string& file, const wxString& text, const wxString& caption,
                            long style, const wxString& details) {
  return ShowMessage(Shown(file) + "\n\n" + text, caption, style, details);
}

// Asks whether to view the report, with the reason below the question;
// when the report could not be written, or the desktop cannot show it,
// says so instead of doing nothing visible.
void COrvaneDlg::OfferReport(const wxString& question, const wxString& reason,
                             const ImportOutcome& outcome, long icon) {
  const wxString caption = icon == wxICON_ERROR ? "error" : "warning";
  if (!outcome.reportFailure.empty()) {
    const wxString head = question.BeforeFirst(',');
    ShowMessage(m_workbookPath,
                head + ", and the report could not be written: " + Shown(outcome.reportFailure),
                caption, wxOK | icon, reason);
    return;
  }
  if (ShowMessage(m_workbookPath, question, caption, wxYES_NO | icon, reason) != wxID_YES) return;
  ShowReport(this);
}

void COrvaneDlg::ShowReport(wxWindow* owner) {
  const std::string report = CLogStd::GetReportPath();
  if (!m_services.openReport(report)) {
    wxMessageDialog box(owner, "The report could not be shown; it is " + Shown(report), "warning",
                        wxOK | wxICON_WARNING);
    box.ShowModal();
  }
}

void COrvaneDlg::OnOpenClicked(wxCommandEvent&) {
  const std::optional<std::string> chosen = m_services.chooseWorkbook(this);
  if (!chosen) return;
  m_workbookPath = *chosen;
  // Every import is checked as zembra-tp check checks it, against the lists
  // kept with the program too; the image and the report stay as they were.
  reference::ListsBeside beside = reference::ReadListsBeside(m_services.listFolders());
  checks::ReferenceLists lists;
  lists.lists = std::move(beside.lists);
  lists.complete = beside.Complete();
  checks::ImportChecker checker(m_workbookPath, lists.lists.empty() ? nullptr : &lists);
  const ImportOutcome outcome = ImportWorkbook(m_workbookPath, m_image, &checker);
  beside.lists = std::move(lists.lists);
  if (!outcome.good) {
    OfferReport("Import excel file failed, do you want to view the error report?",
                FailureReason(checker, outcome), outcome, wxICON_ERROR);
    return;
  }
  if (!outcome.imageBuilt) {
    ShowMessage(m_workbookPath, "There is not enough memory to build the TP data.", "Error",
                wxOK | wxICON_ERROR);
    return;
  }
  // The path as bytes of any kind, shown with what does not decode escaped,
  // scrolled to its end: the file's name shows when the path is longer.
  m_pathField->ChangeValue(Shown(m_workbookPath));
  m_pathField->SetInsertionPointEnd();
  if (outcome.noSatellite()) {
    ShowMessage(m_workbookPath, NoSatelliteText(), "warning", wxOK | wxICON_WARNING);
    return;
  }
  if (checker.Total() == 0 && beside.unusable.empty() && beside.notRead == 0) return;
  FindingsView view;
  view.workbook = Shown(m_workbookPath);
  view.counts = checker.Total() == 0 ? wxString() : wxString(checker.CountsText());
  for (const checks::Finding& f : checker.Findings()) {
    (checks::AgainstLists(f.kind)    ? view.listsDisagree
     : checks::HeldAsWritten(f.kind) ? view.otherFindings
                                     : view.fileLoses) = true;
  }
  view.lists = ListsText(beside);
  view.lines = FindingLines(checker);
  view.reportWritten = outcome.reportWritten();
  view.reportPath = Shown(outcome.reportPath);
  if (!outcome.reportFailure.empty())
    view.reportProblem = "The report could not be written: " + Shown(outcome.reportFailure);
  FindingsWindow window(this, view, [this](wxWindow* owner) { ShowReport(owner); });
  window.ShowModal();
}

void COrvaneDlg::OnSaveClicked(wxCommandEvent&) {
  if (m_workbookPath.empty()) {
    ShowMessage("Please choose to TP file!", "Error", wxOK | wxICON_EXCLAMATION);
    return;
  }
  if (m_image.m_nSize == 0) {
    ShowMessage("There is no TP data to save, please open a valid Excel file first!", "Error",
                wxOK | wxICON_WARNING);
    return;
  }
  const std::optional<std::string> target = m_services.chooseTpFile(this);
  if (!target) return;
  const std::filesystem::path native = platform::NativePath(*target);
  // The Save dialog asks before it accepts the name of a file that does not
  // exist yet, in the words of the Windows dialog that asks it.
  if (!os::OutputExists(native) &&
      ShowMessage(Shown(*target) + "\nThis file does not exist.\nDo you want to create it?",
                  DialogServices::kSaveTitle, wxYES_NO | wxICON_EXCLAMATION) != wxID_YES) {
    return;
  }
  std::string reason;
  const std::string_view bytes(reinterpret_cast<const char*>(m_image.m_pData), m_image.m_nSize);
  if (os::WriteOutputFile(native, bytes, /*keepIdentical=*/false, &reason) ==
      os::OutputResult::Failed) {
    ShowMessage(
        "The TP file was not saved: cannot write '" + Shown(*target) + "': " + Shown(reason),
        "Error", wxOK | wxICON_ERROR);
    return;
  }
  ShowMessage(*target, "Success!", "Info", wxOK | wxICON_INFORMATION);
}
