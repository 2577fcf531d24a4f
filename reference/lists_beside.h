#pragma once
// The TP lists an operator keeps with the program, so that every import in
// the dialog is also checked against them: a file satellites.xml, and the
// files of a folder "lists" (satellites.xml files or dvbv5 scan files). The
// first folder given that holds any of them is used: beside the program
// before the per-user folder. A folder of lists given to check --against is
// read as such a "lists".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "reference/tp_list.h"

namespace reference {

struct ListsBeside {
  std::filesystem::path folder;  // where they were found; empty when nowhere
  // Of each list read, narrow: in the folder ("lists/x.conf"), or its path
  // for ReadListFolder.
  std::vector<std::string> names;
  std::vector<TpList> lists;          // the lists read, parallel to names
  std::vector<std::string> unusable;  // why each other file is no list (ListError's text)
  std::size_t notRead = 0;            // files past kMaxListsBytes, not read

  // Every file was read and is a list: only then may a check say that a
  // satellite or a TP is in none of them.
  bool Complete() const { return unusable.empty() && notRead == 0; }
};

// The lists of a folder are read while they take no more than this together
// (the 116 public dvb-s scan tables take 0.4 MiB, the largest satellites.xml
// a few); each file counts at least kListFileMinimum, so a folder of many
// small files is bounded too. A file that does not fit is told as notRead;
// one larger than any list (kMaxListBytes) is refused unread.
inline constexpr std::uint64_t kMaxListsBytes = 64u << 20;
inline constexpr std::uint64_t kListFileMinimum = 4096;

// What a file counts towards kMaxListsBytes.
std::uint64_t BytesCounted(const std::filesystem::path& path);

ListsBeside ReadListsBeside(const std::vector<std::filesystem::path>& folders);

// Every file of one folder (hidden ones left out), in name order, each
// named by its path; a folder that cannot be read is told in unusable.
ListsBeside ReadListFolder(const std::filesystem::path& folder);

}  // namespace reference
