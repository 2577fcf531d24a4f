#pragma once
// One thing a check found in a workbook: something that will not reach the
// receiver as the operator meant it.
#include <cstdint>
#include <vector>

#include "platform/strings.h"

namespace checks {

enum class FindingKind {
  Report,              // an entry the import wrote into the report
  NameTruncated,       // a satellite name longer than the 12 bytes stored
  NameDuplicate,       // two satellites whose stored names are equal
  TpLimit,             // TPs past the 20th of a satellite, not written
  Capacity,            // rows not read because the TP file is full
  NumberReadInPart,    // a number the import read only in part ("3706 MHz")
  TpDuplicate,         // a TP given twice under one satellite
  TpConflict,          // the same frequency and polarity with another symbol rate
  TpWithoutSatellite,  // TPs before the first satellite
  SatelliteWithoutTp,  // a satellite with no TP
  SheetNotRead,        // a sheet without the four columns
  EmptyRows,           // a long run of empty rows
  Tuning,              // an intermediate frequency no tuner takes
  NameCodePage,        // a name with characters the narrow code page cannot hold
  // Against published TP lists (check --against):
  SatelliteNotInList,   // a satellite no list has, by longitude or name
  TpNotInList,          // no TP of the list near this frequency and polarity
  PolarisationDiffers,  // the list has the frequency with the other polarity only
  SymbolRateDiffers,    // the list's TP has another symbol rate
};
constexpr int kFindingKinds = 18;

// The kind's stable name, as zembra-tp prints it ("name-truncated").
const char* KindName(FindingKind kind);
// True for data that the TP file will not hold as the workbook writes it:
// cut names, equal names, dropped TPs and rows, numbers read in part.
bool LosesData(FindingKind kind);
// True for data that the TP file holds as the workbook writes it, but that
// the receiver will not use as meant: a TP given twice or with two symbol
// rates, TPs without a satellite or a satellite without TPs, a frequency no
// tuner takes, a long run of empty rows.
bool HeldAsWritten(FindingKind kind);
// True for the kinds found against published TP lists: the list and the
// workbook disagree, and the TP file holds what the workbook writes.
bool AgainstLists(FindingKind kind);

// A TP of a published list that a finding refers to.
struct ListEntry {
  std::uint32_t frequencyKhz = 0;
  char polarisation = 'H';       // as the list gives it: H, V, L or R
  std::uint32_t symbolRate = 0;  // symbols per second
  CString satellite;             // the list's name of it, UTF-8
  CString file;                  // the list
  int line = 0;
};

struct Finding {
  FindingKind kind = FindingKind::Report;
  CString sheet;                  // empty when the finding is about the whole workbook
  int line = 0;                   // 0 when it is about a whole sheet or workbook
  CString column;                 // one of the four column names, or empty
  CString value;                  // the text found, or empty
  CString message;                // what the import made of it and what to do
  std::vector<ListEntry> list{};  // the list's TPs it compares with
  bool fails = false;             // an error of the import, not a warning: it fails it
};

// "line 7 of 'Ku band': " + the message, as zembra-tp and the dialog tell
// a finding; narrow text, for the front end to show.
CString FindingText(const Finding& finding);

// "Sheet1$", as the workbook lists its tables, is the sheet "Sheet1".
CString SheetName(const CString& table);

}  // namespace checks
