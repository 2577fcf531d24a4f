#pragma once
// Findings as zembra-tp prints them, one a line.
#include <functional>
#include <ostream>

#include "checks/import_checker.h"

namespace zembra_cli {

// "kind: line 7 of 'Ku band': message" for each kept finding that passes
// the filter (all when it is empty); the texts escaped for a terminal.
void PrintFindings(const checks::ImportChecker& checker, std::ostream& out,
                   const std::function<bool(checks::FindingKind)>& filter = {});

}  // namespace zembra_cli
