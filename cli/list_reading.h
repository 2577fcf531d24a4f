#pragma once
// The TP lists of check --against and new, read as both commands read
// them, with what each list skipped told on standard error.
#include <ostream>
#include <string>
#include <vector>

#include "platform/strings.h"
#include "reference/tp_list.h"

namespace zembra_cli {

// Reads every list into lists and tells on err the entries each skipped;
// the path of a list that cannot be used (told), or null. A folder is read
// as the dialog reads its "lists": the files that are no list are told and
// left out (complete is then false), and it fails only when none is a list.
const std::string* ReadLists(const std::vector<std::string>& paths,
                             std::vector<reference::TpList>& lists, std::ostream& err,
                             bool* complete = nullptr);

// A UTF-8 text (a list's names) in the narrow set, for a terminal.
CString Narrow(const std::string& utf8);

}  // namespace zembra_cli
