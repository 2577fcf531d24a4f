#pragma once
// What the dialog asks of the desktop besides its own window: choosing a
// workbook or a TP file, showing the report, and where the operator keeps
// TP lists. A test replaces them; GTK's native file dialog cannot be driven
// from a test.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxWindow;

struct DialogServices {
  static constexpr const char* kOpenTitle = "Open";
  static constexpr const char* kSaveTitle = "Save As";

  // The full path the operator confirmed, or nothing when cancelled.
  std::function<std::optional<std::string>(wxWindow* owner)> chooseWorkbook;
  std::function<std::optional<std::string>(wxWindow* owner)> chooseTpFile;
  // Opens the report in the desktop's program for it; false when the
  // desktop started none.
  std::function<bool(const std::string& reportPath)> openReport;
  // The folders that may hold TP lists to check every import against, in
  // order: beside the program, then the per-user folder.
  std::function<std::vector<std::filesystem::path>()> listFolders;

  // wxFileDialog, titled as Windows' own, and wxLaunchDefaultApplication.
  static DialogServices Desktop();
};
