#include "reference/lists_beside.h"

#include <algorithm>
#include <system_error>

#include "platform/codepage.h"

namespace reference {
namespace {

namespace fs = std::filesystem;

// The files of a folder in name order, hidden ones left out. A folder that
// cannot be read goes to unusable, with why.
std::vector<fs::path> FilesOf(const fs::path& folder, std::vector<std::string>& unusable) {
  std::vector<fs::path> listed;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    // The name as the system has it: on Windows it need not convert to UTF-8.
    const fs::path::string_type name = it->path().filename().native();
    if (!name.empty() && name[0] != '.') listed.push_back(it->path());
  }
  if (ec) {
    std::error_code kind;
    unusable.push_back("'" + platform::NarrowFromNative(folder) + "': " +
                       (fs::is_directory(folder, kind)
                            ? "the folder cannot be read: " + ec.message()
                            : "it is no folder (" + ec.message() + ")"));
  }
  std::sort(listed.begin(), listed.end());
  return listed;
}

// The candidates of one folder: its satellites.xml, then the files of its
// folder "lists".
std::vector<fs::path> Candidates(const fs::path& folder, std::vector<std::string>& unusable) {
  std::vector<fs::path> found;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder / "satellites.xml", ec)))
    found.push_back(folder / "satellites.xml");
  const fs::path lists = folder / "lists";
  if (!fs::exists(fs::symlink_status(lists, ec))) return found;
  const std::vector<fs::path> listed = FilesOf(lists, unusable);
  found.insert(found.end(), listed.begin(), listed.end());
  return found;
}

// Reads the candidates while they fit into kMaxListsBytes together; each
// list is named relative to namesFrom, or as its path when that is null.
void ReadCandidates(const std::vector<fs::path>& candidates, const fs::path* namesFrom,
                    ListsBeside& beside) {
  std::uint64_t taken = 0;
  for (const fs::path& path : candidates) {
    const std::uint64_t counted = BytesCounted(path);
    if (counted > kMaxListsBytes - taken) {
      ++beside.notRead;
      continue;
    }
    taken += counted;
    // A folder, a pipe or a device is refused by the reader, with why.
    try {
      beside.lists.push_back(ReadTpList(platform::NarrowFromNative(path)));
      beside.names.push_back(
          platform::NarrowFromNative(namesFrom ? path.lexically_relative(*namesFrom) : path));
    } catch (const ListError& e) {
      beside.unusable.push_back(e.what());
    } catch (const std::exception& e) {  // out of memory, a name the system cannot give
      beside.unusable.push_back("'" + platform::NarrowFromNative(path) + "': " + e.what());
    }
  }
}

}  // namespace

std::uint64_t BytesCounted(const std::filesystem::path& path) {
  std::error_code ec;
  std::uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
  if (ec) size = 0;  // the reader tells why
  // A file larger than any list is refused by the reader, unread, and
  // takes nothing from the others.
  return size > kMaxListBytes ? 0 : std::max<std::uint64_t>(size, kListFileMinimum);
}

ListsBeside ReadListsBeside(const std::vector<fs::path>& folders) {
  ListsBeside beside;
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    const std::size_t problems = beside.unusable.size();
    const std::vector<fs::path> candidates = Candidates(folder, beside.unusable);
    if (candidates.empty() && beside.unusable.size() == problems) continue;
    beside.folder = folder;
    ReadCandidates(candidates, &folder, beside);
    break;
  }
  return beside;
}

ListsBeside ReadListFolder(const fs::path& folder) {
  ListsBeside read;
  read.folder = folder;
  ReadCandidates(FilesOf(folder, read.unusable), nullptr, read);
  return read;
}

}  // namespace reference
