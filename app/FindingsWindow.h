#pragma once
// After a good import: everything the TP file will not hold as the workbook
// writes it, as zembra-tp check finds it, and what the import was checked
// against. Owned by the dialog, shown modally; it stays open while the
// operator views the report.
#include <wx/dialog.h>

#include <functional>

class wxStaticText;
class wxTextCtrl;

// What the window shows, already worded (UTF-8 for the toolkit).
struct FindingsView {
  wxString workbook;  // the workbook's path, as shown
  wxString counts;    // "16 findings (3 name-truncated, ...)", empty for none
  wxString lists;     // "Checked against: satellites.xml, 41 satellites.", or empty
  wxString lines;     // one finding a line
  // The kinds of findings: of what the TP file will not hold as written, of
  // what it holds but will not work on the receiver as meant, against the
  // lists.
  bool fileLoses = false, otherFindings = false, listsDisagree = false;
  bool reportWritten = false;
  wxString reportPath;     // where the day's report is, when written
  wxString reportProblem;  // why the day's report is missing, or empty
};

class FindingsWindow : public wxDialog {
 public:
  enum { IDC_VIEW_REPORT = 2000 };

  // viewReport opens the report, telling in a box owned by its argument
  // when it cannot.
  FindingsWindow(wxWindow* owner, const FindingsView& view,
                 std::function<void(wxWindow*)> viewReport);

  // What the window shows, for tests.
  wxString Heading() const;       // as given
  wxString HeadingShown() const;  // as the window shows it, wrapped
  wxString Lines() const;

 private:
  static constexpr int kBorder = 10;  // around the heading, the lines and the buttons

  // Wraps the heading to the window's width, then lays the window out.
  void WrapHeading();

  wxString m_headingText;  // before it is wrapped to the window
  wxStaticText* m_heading = nullptr;
  wxTextCtrl* m_lines = nullptr;
};
