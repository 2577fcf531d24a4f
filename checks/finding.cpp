/*
 * Maps each finding kind to its printed name and to one of three groups, and turns a finding into
 * one line of narrow text. LosesData, HeldAsWritten and AgainstLists each pick different kinds,
 * and Report and SheetNotRead belong to none of them. FindingText builds its sheet and line prefix
 * from the finding's own fields. SheetName cuts the trailing "$" that the workbook puts on a
 * table's name.
 */
#include "checks/finding.h"

namespace checks {

// The switch names every enumerator; "unknown" is reached only by a value cast from outside the
// enumeration.
const char* KindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::Report:
      return "report";
    case FindingKind::NameTruncated:
      return "name-truncated";
    case FindingKind::NameDuplicate:
      return "name-duplicate";
    case FindingKind::TpLimit:
      return "tp-limit";
    case FindingKind::Capacity:
      return "capacity";
    case FindingKind::NumberReadInPart:
      return "number-read-in-part";
    case FindingKind::TpDuplicate:
      return "tp-duplicate";
    case FindingKind::TpConflict:
      return "tp-conflict";
    case FindingKind::TpWithoutSatellite:
      return "tp-without-satellite";
    case FindingKind::SatelliteWithoutTp:
      return "satellite-without-tp";
    case FindingKind::SheetNotRead:
      return "sheet-not-read";
    case FindingKind::EmptyRows:
      return "empty-rows";
    case FindingKind::Tuning:
      return "tuning";
    case FindingKind::NameCodePage:
      return "name-code-page";
    case FindingKind::SatelliteNotInList:
      return "satellite-not-in-list";
    case FindingKind::TpNotInList:
      return "tp-not-in-list";
    case FindingKind::PolarisationDiffers:
      return "polarisation-differs";
    case FindingKind::SymbolRateDiffers:
      return "symbol-rate-differs";
  }
  return "unknown";
}

bool LosesData(FindingKind kind) {
  switch (kind) {
    case FindingKind::NameTruncated:
    case FindingKind::NameDuplicate:
    case FindingKind::TpLimit:
    case FindingKind::Capacity:
    case FindingKind::NumberReadInPart:
    case FindingKind::NameCodePage:
      return true;
    default:
      return false;
  }
}

bool HeldAsWritten(FindingKind kind) {
  switch (kind) {
    case FindingKind::TpDuplicate:
    case FindingKind::TpConflict:
    case FindingKind::TpWithoutSatellite:
    case FindingKind::SatelliteWithoutTp:
    case FindingKind::Tuning:
    case FindingKind::EmptyRows:
      return true;
    default:
      return false;
  }
}

bool AgainstLists(FindingKind kind) {
  switch (kind) {
    case FindingKind::SatelliteNotInList:
    case FindingKind::TpNotInList:
    case FindingKind::PolarisationDiffers:
    case FindingKind::SymbolRateDiffers:
      return true;
    default:
      return false;
  }
}

CString FindingText(const Finding& finding) {
  if (finding.sheet.empty()) return finding.message;
  const CString sheet = "'" + finding.sheet + "'";
  return (finding.line == 0 ? sheet : "line " + std::to_string(finding.line) + " of " + sheet) +
         ": " + finding.message;
}

// Only one trailing "$" is cut: "Sheet1$" gives "Sheet1" and "A$$" gives "A$". A name without a
// trailing "$", or an empty one, comes back unchanged.
CString SheetName(const CString& table) {
  return !table.empty() && table.back() == '$' ? table.substr(0, table.size() - 1) : table;
}

}  // namespace checks
