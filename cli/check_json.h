#pragma once
// check --json, and check's exit status, for zembra-tp and the web page.
#include <ostream>
#include <string>

#include "ExcelReader/source/TpImport.h"
#include "checks/import_checker.h"

namespace zembra_cli {

// The whole result of a check as JSON: the import's counts and report, the
// findings with their counts, and what the lists said.
void PrintCheckJson(const std::string& workbook, const ImportOutcome& outcome,
                    const checks::ImportChecker& checker, const checks::ReferenceLists& against,
                    std::ostream& out);

// 0 with no finding, 1 when the import fails, 2 when a list could not be
// read, 4 with findings.
int CheckStatus(const ImportOutcome& outcome, const checks::ImportChecker& checker,
                const checks::ReferenceLists& against);

}  // namespace zembra_cli
