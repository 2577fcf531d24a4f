#include "app/OrvaneApp.h"

#include <clocale>
#include <csignal>

#include "app/OrvaneDlg.h"
#include "os/standard_output.h"

namespace {
// Before main, and so before the toolkit opens its display connection: a
// closed standard stream must not lend its number to that or any file.
const bool kStreamsGuarded = (os::GuardStandardStreams(), true);
}  // namespace

bool COrvaneApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  std::setlocale(LC_CTYPE, "");  // texts in the desktop's character set
  // A file size limit is then an ordinary write error that Save reports.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  return true;
}

int COrvaneApp::OnRun() {
  COrvaneDlg dialog;
  SetTopWindow(&dialog);
  dialog.ShowModal();
  SetTopWindow(nullptr);
  return 0;
}

wxIMPLEMENT_APP(COrvaneApp);
