#include "app/DialogServices.h"

#include <wx/filedlg.h>
#include <wx/utils.h>

#include "platform/codepage.h"

namespace {

// File names as the program keeps them: narrow bytes on POSIX; on Windows,
// where the dialogs give UTF-16 names, narrowed losslessly.
std::string PathOf(const wxString& name) {
#ifdef _WIN32
  return platform::PathFromWindows(name.ToStdWstring());
#else
  return std::string(name.fn_str());
#endif
}

wxString NameOf(const std::string& path) {
#ifdef _WIN32
  return wxString(platform::WindowsPath(path));
#else
  return wxString(path.c_str(), *wxConvFileName);
#endif
}

// The filters list a display text and its pattern; the "(All File)" entry's
// pattern loses the blank before it, which GTK would take as part of it.
constexpr const char* kWorkbookFilter = "*.xls;*.xlsx|*.xls;*.xlsx|(All File) *.* |*.*";
constexpr const char* kTpFileFilter = "*.bin;*.dat|*.bin;*.dat|(All File) *.* |*.*";

std::optional<std::string> Choose(wxWindow* owner, const char* filter, long style) {
  wxFileDialog dialog(owner, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, filter, style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return PathOf(dialog.GetPath());
}

}  // namespace

DialogServices DialogServices::Desktop() {
  DialogServices services;
  services.chooseWorkbook = [](wxWindow* owner) {
    return Choose(owner, kWorkbookFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  };
  services.chooseTpFile = [](wxWindow* owner) {
    return Choose(owner, kTpFileFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  };
  services.openReport = [](const std::string& path) {
    return wxLaunchDefaultApplication(NameOf(path));
  };
  return services;
}
