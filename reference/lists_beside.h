#pragma once
// The TP lists an operator keeps with the program, so that every import in
// the dialog is also checked against them: a file satellites.xml, and the
// files of a folder "lists" (satellites.xml files or dvbv5 scan files). The
// first folder given that holds any of them is used: beside the program
// before the per-user folder.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "reference/tp_list.h"

namespace reference {

struct ListsBeside {
  std::filesystem::path folder;       // where they were found; empty when nowhere
  std::vector<std::string> names;     // of each list read, in the folder ("lists/x.conf"), narrow
  std::vector<TpList> lists;          // the lists read, parallel to names
  std::vector<std::string> unusable;  // why each other file is no list (ListError's text)
  std::size_t notRead = 0;            // files past kMaxListsBeside, not read
};

// More files than this in "lists" are not read (told as notRead).
inline constexpr std::size_t kMaxListsBeside = 64;

ListsBeside ReadListsBeside(const std::vector<std::filesystem::path>& folders);

}  // namespace reference
