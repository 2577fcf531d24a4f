#include "cli/list_reading.h"

#include "platform/codepage.h"

namespace zembra_cli {

CString Narrow(const std::string& utf8) {
  return platform::Printable(platform::NarrowFromWide(platform::Utf16FromUtf8(utf8)));
}

const std::string* ReadLists(const std::vector<std::string>& paths,
                             std::vector<reference::TpList>& lists, std::ostream& err) {
  for (const std::string& path : paths) {
    try {
      lists.push_back(reference::ReadTpList(path));
    } catch (const reference::ListError& e) {
      err << "zembra-tp: cannot use the TP list " << platform::Printable(e.what()) << '\n';
      return &path;
    }
    // "skipped 1 TP entry of 'X': line 477: ..."
    const reference::TpList& list = lists.back();
    if (list.skippedCount == 0) continue;
    err << "zembra-tp: skipped " << list.skippedCount
        << (list.skippedCount == 1 ? " TP entry" : " TP entries") << " of '"
        << platform::Printable(path) << "'";
    for (std::size_t k = 0; k < list.skipped.size(); ++k) {
      err << (k == 0 ? ": " : "; ") << "line " << list.skipped[k].line << ": "
          << Narrow(list.skipped[k].reason);
    }
    if (list.skippedCount > list.skipped.size())
      err << "; and " << list.skippedCount - list.skipped.size() << " more";
    err << '\n';
  }
  return nullptr;
}

}  // namespace zembra_cli
