#include "app/FindingsWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// What kind of findings the window holds, a sentence for each mix: the TP
// file loses something, or holds it but not all will work on the receiver
// as meant, and whether the lists disagree too.
wxString FoundText(const FindingsView& v) {
  const wxString counts = ": " + v.counts + ".";
  if (v.fileLoses) {
    return (v.listsDisagree ? "the TP file will not hold all of it as written, and the lists "
                              "disagree with it"
                            : "the TP file will not hold all of it as written") +
           counts;
  }
  if (v.otherFindings) {
    return (v.listsDisagree ? "the TP file holds it as written, but not all of it will work on "
                              "the receiver as meant, and the lists disagree with it"
                            : "the TP file holds it as written, but not all of it will work on "
                              "the receiver as meant") +
           counts;
  }
  if (v.listsDisagree)
    return "the TP file holds all of it as written, but the lists disagree with it" + counts;
  return "nothing found that the TP file would not hold as written.";
}

}  // namespace

FindingsWindow::FindingsWindow(wxWindow* owner, const FindingsView& view,
                               std::function<void(wxWindow*)> viewReport)
    : wxDialog(owner, wxID_ANY, "Zembra_TOOL: what the TP file will not hold", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  wxString heading = view.workbook + "\nis imported; " + FoundText(view);
  if (!view.lists.empty()) heading += "\n" + view.lists;
  // Where the report is, also for a desktop that cannot show it.
  if (view.reportWritten) heading += "\nThe report: " + view.reportPath;
  if (!view.reportProblem.empty()) heading += "\n" + view.reportProblem;
  m_headingText = heading;
  m_heading = new wxStaticText(this, wxID_ANY, wxEmptyString);
  m_heading->SetLabelText(heading);  // as it is: a '&' in a path is no mnemonic
  m_lines = new wxTextCtrl(this, wxID_ANY, view.lines, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
  auto* report = new wxButton(this, IDC_VIEW_REPORT, "View report");
  report->Enable(view.reportWritten);
  if (!view.reportWritten)
    report->SetToolTip(view.reportProblem.empty() ? "The import wrote nothing into the report."
                                                  : view.reportProblem);
  auto* close = new wxButton(this, wxID_CLOSE, "Close");
  close->SetDefault();
  SetEscapeId(wxID_CLOSE);
  report->Bind(wxEVT_BUTTON,
               [this, viewReport = std::move(viewReport)](wxCommandEvent&) { viewReport(this); });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(report, 0, wxRIGHT, FromDIP(8));
  buttons->Add(close);
  const wxSize size = FromDIP(wxSize(720, 420));
  const int border = FromDIP(kBorder);
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(m_heading, 0, wxEXPAND | wxALL, border);
  all->Add(m_lines, 1, wxEXPAND | wxLEFT | wxRIGHT, border);
  all->Add(buttons, 0, wxEXPAND | wxALL, border);
  SetSizer(all);
  SetSize(size);
  WrapHeading();
  // A window made wider or narrower wraps the heading anew.
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { WrapHeading(); });
  CentreOnParent();
  close->SetFocus();
}

void FindingsWindow::WrapHeading() {
  // Wrapped before the sizer measures it, so that every line of it shows.
  const int width = GetClientSize().x - 2 * FromDIP(kBorder);
  if (width <= 0) return;
  m_heading->SetLabelText(m_headingText);
  m_heading->Wrap(width);
  Layout();
}

wxString FindingsWindow::Heading() const { return m_headingText; }
wxString FindingsWindow::HeadingShown() const { return m_heading->GetLabelText(); }
wxString FindingsWindow::Lines() const { return m_lines->GetValue(); }
