#include "app/DialogServices.h"

#include <wx/filedlg.h>
#include <wx/utils.h>
#include <filesystem>
#include <type_traits>

#include "os/report_files.h"
#include "platform/codepage.h"

namespace {

// File names as the program keeps them: the system's form of the name (its
// bytes on POSIX, UTF-16 on Windows), narrowed losslessly.
// wxString::fn_str() is a pointer where wxWidgets holds names as the system
// does (Windows), a buffer where it converts them (GTK).
template <typename Raw>
std::filesystem::path NativeOf(const Raw& raw) {
  if constexpr (std::is_pointer_v<Raw>) {
    return std::filesystem::path(raw);
  } else {
    return std::filesystem::path(raw.data());
  }
}

std::string PathOf(const wxString& name) {
  return platform::NarrowFromNative(NativeOf(name.fn_str()));
}

wxString NameOf(const std::string& path) {
  return wxString(platform::NativePath(path).c_str(), *wxConvFileName);
}

// The filters list a display text and its pattern; the "(All File)" entry's
// pattern loses the blank before it, which GTK would take as part of it.
// The two entries operators know come first; the third shows every kind of
// workbook Open reads.
constexpr const char* kWorkbookFilter =
    "*.xls;*.xlsx|*.xls;*.xlsx|(All File) *.* |*.*|"
    "Workbooks (*.xlsx;*.xlsm;*.xls;*.ods)|*.xlsx;*.xlsm;*.xls;*.ods";
constexpr const char* kTpFileFilter = "*.bin;*.dat|*.bin;*.dat|(All File) *.* |*.*";

std::optional<std::string> Choose(wxWindow* owner, const char* title, const char* filter,
                                  long style) {
  wxFileDialog dialog(owner, title, wxEmptyString, wxEmptyString, filter, style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return PathOf(dialog.GetPath());
}

}  // namespace

DialogServices DialogServices::Desktop() {
  DialogServices services;
  services.chooseWorkbook = [](wxWindow* owner) {
    return Choose(owner, kOpenTitle, kWorkbookFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  };
  services.chooseTpFile = [](wxWindow* owner) {
    return Choose(owner, kSaveTitle, kTpFileFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  };
  services.openReport = [](const std::string& path) {
    return wxLaunchDefaultApplication(NameOf(path));
  };
  services.listFolders = [] {
    return std::vector<std::filesystem::path>{os::report_files::ModuleDirectory(),
                                              os::report_files::UserToolFolder()};
  };
  return services;
}
