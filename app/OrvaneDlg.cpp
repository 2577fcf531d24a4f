#include "app/OrvaneDlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "ExcelReader/source/SatelliteReader.h"
#include "ExcelReader/source/TpImport.h"
#include "app/icons/zembra_icon_16.xpm"
#include "app/icons/zembra_icon_32.xpm"
#include "app/icons/zembra_icon_48.xpm"
#include "os/output_file.h"
#include "platform/codepage.h"
#include "report/LogStd.h"
#include "rules/channel_rules.h"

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
  Centre();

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

int COrvaneDlg::ShowMessage(const wxString& text, const wxString& caption, long style) {
  wxMessageDialog box(this, text, caption, style);
  return box.ShowModal();
}

// Asks whether to view the report; when the report could not be written,
// or the desktop cannot show it, says so instead of doing nothing visible.
void COrvaneDlg::OfferReport(const wxString& question, const std::string& reportFailure,
                             long icon) {
  const wxString caption = icon == wxICON_ERROR ? "error" : "warning";
  if (!reportFailure.empty()) {
    const wxString head = question.BeforeFirst(',');
    ShowMessage(head + ", and the report could not be written: " + Shown(reportFailure), caption,
                wxOK | icon);
    return;
  }
  if (ShowMessage(question, caption, wxYES_NO | icon) != wxID_YES) return;
  const std::string report = CLogStd::GetReportPath();
  if (!m_services.openReport(report)) {
    ShowMessage("The report could not be shown; it is " + Shown(report), "warning",
                wxOK | wxICON_WARNING);
  }
}

void COrvaneDlg::OnOpenClicked(wxCommandEvent&) {
  const std::optional<std::string> chosen = m_services.chooseWorkbook(this);
  if (!chosen) return;
  m_workbookPath = *chosen;
  const ImportOutcome outcome = ImportWorkbook(m_workbookPath, m_image);
  if (!outcome.good) {
    OfferReport("Import excel file failed, do you want to view the error report?",
                outcome.reportFailure, wxICON_ERROR);
    return;
  }
  if (!outcome.imageBuilt) {
    ShowMessage("There is not enough memory to build the TP data.", "Error", wxOK | wxICON_ERROR);
    return;
  }
  // The path as bytes of any kind, shown with what does not decode escaped.
  m_pathField->ChangeValue(Shown(m_workbookPath));
  if (outcome.noSatellite()) {
    ShowMessage(NoSatelliteText(), "warning", wxOK | wxICON_WARNING);
  } else if (outcome.entryCount > 0) {
    OfferReport("Import excel file finished with warnings, do you want to view the report?",
                outcome.reportFailure, wxICON_WARNING);
  }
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
                  "Save As", wxYES_NO | wxICON_EXCLAMATION) != wxID_YES) {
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
  ShowMessage("Success!", "Info", wxOK | wxICON_INFORMATION);
}
