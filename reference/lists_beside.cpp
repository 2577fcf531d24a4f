#include "reference/lists_beside.h"

#include <algorithm>
#include <system_error>

#include "platform/codepage.h"

namespace reference {
namespace {

namespace fs = std::filesystem;

// The candidates of one folder: its satellites.xml, then the files of its
// folder "lists" in name order (hidden ones left out). A "lists" that is no
// folder that can be read goes to unusable, with why.
std::vector<fs::path> Candidates(const fs::path& folder, std::vector<std::string>& unusable) {
  std::vector<fs::path> found;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder / "satellites.xml", ec)))
    found.push_back(folder / "satellites.xml");
  const fs::path lists = folder / "lists";
  if (!fs::exists(fs::symlink_status(lists, ec))) return found;
  std::vector<fs::path> listed;
  fs::directory_iterator it(lists, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    // The name as the system has it: on Windows it need not convert to UTF-8.
    const fs::path::string_type name = it->path().filename().native();
    if (!name.empty() && name[0] != '.') listed.push_back(it->path());
  }
  if (ec) {
    std::error_code kind;
    unusable.push_back("'" + platform::NarrowFromNative(lists) + "': " +
                       (fs::is_directory(lists, kind) ? "the folder cannot be read: " + ec.message()
                                                      : "it is no folder (" + ec.message() + ")"));
  }
  std::sort(listed.begin(), listed.end());
  found.insert(found.end(), listed.begin(), listed.end());
  return found;
}

}  // namespace

ListsBeside ReadListsBeside(const std::vector<fs::path>& folders) {
  ListsBeside beside;
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    const std::size_t problems = beside.unusable.size();
    std::vector<fs::path> candidates = Candidates(folder, beside.unusable);
    if (candidates.empty() && beside.unusable.size() == problems) continue;
    beside.folder = folder;
    if (candidates.size() > kMaxListsBeside) {
      beside.notRead = candidates.size() - kMaxListsBeside;
      candidates.resize(kMaxListsBeside);
    }
    for (const fs::path& path : candidates) {
      // A folder, a pipe or a device is refused by the reader, with why.
      try {
        beside.lists.push_back(ReadTpList(platform::NarrowFromNative(path)));
        beside.names.push_back(platform::NarrowFromNative(path.lexically_relative(folder)));
      } catch (const ListError& e) {
        beside.unusable.push_back(e.what());
      } catch (const std::exception& e) {  // out of memory, a name the system cannot give
        beside.unusable.push_back("'" + platform::NarrowFromNative(path) + "': " + e.what());
      }
    }
    break;
  }
  return beside;
}

}  // namespace reference
