/*
 * Reads the TP lists for --against and new. ReadLists goes through the paths in order. A folder
 * goes to ReadFolder, which uses reference::ReadListFolder. Any other path goes to
 * reference::ReadTpList, whose ListError ends the reading. After each list is read, TellSkipped
 * reports the entries it left out. complete can only go from true to false, and it is stored only
 * once every path was read.
 */
#include "cli/list_reading.h"

#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "reference/lists_beside.h"
#include "text/plural.h"

namespace zembra_cli {
namespace {

// "skipped 1 TP entry of 'X': line 477: ..."
void TellSkipped(const std::string& path, const reference::TpList& list, std::ostream& err) {
  // Nothing is printed for a list that skipped nothing.
  if (list.skippedCount == 0) return;
  err << "zembra-tp: skipped " << text::Plural(list.skippedCount, "TP entry", "TP entries")
      << " of '" << platform::Printable(path) << "'";
  for (std::size_t k = 0; k < list.skipped.size(); ++k) {
    err << (k == 0 ? ": " : "; ") << "line " << list.skipped[k].line << ": "
        << Narrow(list.skipped[k].reason);
  }
  // skipped keeps only some entries. Example: skippedCount 7 with 3 kept ends the line with "; and
  // 4 more".
  if (list.skippedCount > list.skipped.size())
    err << "; and " << list.skippedCount - list.skipped.size() << " more";
  err << '\n';
}

// A folder of lists, read as the dialog reads its "lists": each file that
// is no list is told and left out; false when none is a list.
bool ReadFolder(const std::string& path, std::vector<reference::TpList>& lists, bool& complete,
                std::ostream& err) {
  reference::ListsBeside read = reference::ReadListFolder(platform::NativePath(path));
  for (const std::string& why : read.unusable)
    err << "zembra-tp: not used: " << platform::Printable(why) << '\n';
  if (read.notRead > 0) {
    // Shifting right by 20 turns the byte limit into MiB.
    err << "zembra-tp: not read: " << text::Plural(read.notRead, "file", "files") << " in '"
        << platform::Printable(path) << "' (the lists of a folder are read up to "
        << (reference::kMaxListsBytes >> 20) << " MiB together)\n";
  }
  // One folder with an unread or unusable file makes the whole set incomplete, even when later
  // folders are complete.
  complete = complete && read.Complete();
  for (std::size_t k = 0; k < read.lists.size(); ++k) {
    TellSkipped(read.names[k], read.lists[k], err);
    lists.push_back(std::move(read.lists[k]));
  }
  if (read.lists.empty()) {
    err << "zembra-tp: cannot use the TP lists in '" << platform::Printable(path)
        << "': the folder holds no usable list\n";
  }
  // The folder fails only when it held no usable list; files left out only clear complete.
  return !read.lists.empty();
}

}  // namespace

CString Narrow(const std::string& utf8) {
  return platform::Printable(platform::NarrowFromWide(platform::Utf16FromUtf8(utf8)));
}

const std::string* ReadLists(const std::vector<std::string>& paths,
                             std::vector<reference::TpList>& lists, std::ostream& err,
                             bool* complete) {
  bool all = true;
  for (const std::string& path : paths) {
    std::error_code ec;
    // An error from is_directory is ignored, so such a path is tried as a single list and fails
    // there if it cannot be read.
    if (std::filesystem::is_directory(platform::NativePath(path), ec)) {
      if (!ReadFolder(path, lists, all, err)) return &path;
      continue;
    }
    try {
      lists.push_back(reference::ReadTpList(path));
    } catch (const reference::ListError& e) {
      err << "zembra-tp: cannot use the TP list " << platform::Printable(e.what()) << '\n';
      // The returned pointer points into paths and stays valid only while the caller's vector
      // does.
      return &path;
    }
    TellSkipped(path, lists.back(), err);
  }
  // On an early failure *complete is left untouched; lists may already hold the lists read before
  // the failing path.
  if (complete != nullptr) *complete = all;
  return nullptr;
}

}  // namespace zembra_cli
