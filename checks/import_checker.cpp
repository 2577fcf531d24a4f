/*
 * Turns the import's observer calls into findings. The import calls TableListed for each table,
 * then for each table it reads TableStarted, then RowRead, RuleBroken, Entry and RowEnded for each
 * row, then TableEnded, and ImportEnded once at the end. RowRead stores the row's line and texts,
 * and RuleBroken and RowEnded use them for that same row. Outcomes that span rows (TPs past the
 * limit, TPs whose satellite did not fit, TPs carried over from an earlier sheet, runs of empty
 * rows) build up in LineGroup and EmptyRun and become one finding when the group closes.
 * ImportEnded runs the record and list checks and sorts the findings by sheet order and line.
 */
#include "checks/import_checker.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "checks/name_code_page.h"
#include "checks/number_reading.h"
#include "platform/codepage.h"
#include "report/LogStd.h"
#include "rules/channel_rules.h"
#include "text/plural.h"
#include "workbook/ascii.h"

namespace checks {
namespace {

using rules::kFre;
using rules::kName;
using rules::kPolar;
using rules::kSymbolRate;

CString Quoted(const CString& text) { return "\"" + text + "\""; }

CString At(const RecordPlace& place) {
  return "line " + std::to_string(place.line) + " of '" + place.sheet + "'";
}

CString Lines(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + ".." + std::to_string(last);
}

// A header as it nearly matches: without white space, brackets or case.
CString Loose(const CString& text) {
  // "Fre (Longitude)" becomes "frelongitude": white space and the three kinds of bracket are
  // dropped, and every other byte is lowered.
  CString loose;
  for (const unsigned char c : text) {
    if (ascii::IsSpace(static_cast<char>(c)) || c == '(' || c == ')' || c == '[' || c == ']' ||
        c == '{' || c == '}')
      continue;
    loose += ascii::ToLower(static_cast<char>(c));
  }
  return loose;
}

// Whether a header was probably meant as the column: "Fre (Longitude)",
// "Symbol Rate", "LocalFre1".
bool NearlyMatches(const CString& header, const CString& column) {
  const CString loose = Loose(header);
  // A header made only of spaces or brackets is never taken as a near match.
  if (loose.empty()) return false;
  // With no "(" in the column, open is npos and open + 1 wraps to 0, so all three comparisons are
  // against the whole name. For "Fre(Longitude)", the headers "fre", "Longitude" and "FRE
  // (longitude)" all match.
  const std::size_t open = column.find('(');
  return loose == Loose(column) || loose == Loose(column.substr(0, open)) ||
         loose == Loose(column.substr(open + 1));
}

}  // namespace

void ImportChecker::LineGroup::Take(const RecordPlace& place) {
  // The post-increment sets first only for the first place taken; last follows every place.
  if (count++ == 0) first = place;
  last = place;
}

// This includes the findings that Add counted but did not keep.
std::size_t ImportChecker::Total() const {
  std::size_t total = 0;
  for (const std::size_t count : counts_) total += count;
  return total;
}

// Kinds come in enum order and kinds with no findings are skipped, giving for example "3 findings
// (1 name-truncated, 2 tuning)".
std::string ImportChecker::CountsText() const {
  std::string kinds;
  for (int k = 0; k < kFindingKinds; ++k) {
    const auto kind = static_cast<FindingKind>(k);
    if (Count(kind) == 0) continue;
    kinds += (kinds.empty() ? "" : ", ") + std::to_string(Count(kind)) + " " + KindName(kind);
  }
  const std::string text = text::Plural(Total(), "finding", "findings");
  return kinds.empty() ? text : text + " (" + kinds + ")";
}

void ImportChecker::Add(Finding finding) {
  // The count is compared before it is incremented, so the first kKeptPerKind findings of a kind
  // are kept and every later one is only counted.
  if (counts_[static_cast<int>(finding.kind)]++ < kKeptPerKind)
    findings_.push_back(std::move(finding));
}

void ImportChecker::TableListed(const CString& table, const CStringArray& columns, bool selected) {
  // Every listed table is recorded, selected or not, so tables_ and sheets_ follow workbook order
  // and TableStarted can find a table in them by name.
  tables_.push_back(table);
  sheets_.push_back(SheetName(table));
  if (selected || columns.empty()) return;  // an empty sheet holds nothing to miss
  CString missing;
  bool related = false;  // a column found, or one nearly found
  // Each column found marks the sheet as related. Each column missing is named, together with a
  // near header when one exists, for example "\"Symbol Rate\" (the header \"SymbolRate \" is
  // close: write it as \"Symbol Rate\")".
  for (int c = 0; c < rules::kColumnCount; ++c) {
    const auto column = static_cast<rules::Column>(c);
    if (std::any_of(columns.begin(), columns.end(),
                    [&](const CString& header) { return rules::MatchesColumn(header, column); })) {
      related = true;
      continue;
    }
    const CString name = rules::kColumns[column];
    missing += (missing.empty() ? "" : ", ") + Quoted(name);
    const auto near = std::find_if(columns.begin(), columns.end(), [&](const CString& header) {
      return NearlyMatches(header, name);
    });
    if (near != columns.end()) {
      missing += " (the header " + Quoted(*near) + " is close: write it as " + Quoted(name) + ")";
      related = true;
    }
  }
  Finding finding{FindingKind::SheetNotRead,
                  sheets_.back(),
                  0,
                  {},
                  {},
                  "the sheet is not read: it has no column " + missing +
                      "; a sheet is read when it has all four columns"};
  // A sheet with nothing like the four columns is taken for notes, and told
  // only when no sheet at all is read.
  if (related) {
    Add(std::move(finding));
  } else {
    // These are held back; ImportEnded adds them only when no table was started at all.
    unrelatedSheets_.push_back(std::move(finding));
  }
}

void ImportChecker::TableStarted(const CString& table) {
  // Tables are read in the order they were listed: look on from the last.
  const auto from = tables_.begin() + static_cast<std::ptrdiff_t>(started_ ? table_ + 1 : 0);
  // The search starts after the table started last, so a name listed twice maps to its next
  // occurrence; std::min keeps the start inside the array.
  const auto found = std::find(std::min(from, tables_.end()), tables_.end(), table);
  table_ = static_cast<std::size_t>(found - tables_.begin());
  started_ = true;
  satelliteInTable_ = false;
  // When the table is not found, table_ equals the old size, which after the push_back is the new
  // entry's index, so sheets_[table_] stays in range.
  if (found == tables_.end()) {  // not listed before: cannot happen, but keep places valid
    tables_.push_back(table);
    sheets_.push_back(SheetName(table));
  }
}

void ImportChecker::RowRead(int line, const CString (&texts)[4],
                            std::u16string_view nameAsWritten) {
  inRow_ = true;
  line_ = line;
  for (int c = 0; c < 4; ++c) texts_[c] = texts[c];
  nameAsWritten_ = nameAsWritten;
  // Only the Fre, symbol rate and polarity cells decide emptiness; a row with just a name still
  // counts as empty.
  if (texts[kFre].empty() && texts[kSymbolRate].empty() && texts[kPolar].empty()) {
    // A new run starts with first and last on this line and no warnings held.
    if (!run_.open) run_ = {true, line, line, {}};
    run_.last = line;
  } else {
    // Any row with data closes the open run; the run does not reach the sheet's end.
    CloseEmptyRun(false);
  }
}

void ImportChecker::RowEnded(RowEnd end) {
  inRow_ = false;
  const RecordPlace here = Here();
  switch (end) {
    case RowEnd::Satellite: {
      // Both tellers name satellitePlaces_.back(), which must still be the previous satellite, so
      // they run before this row is pushed.
      TellTpLimit();
      TellCarriedOver();
      satelliteInTable_ = true;
      ++satellites_;
      satellitePlaces_.push_back(here);
      const CString& text = texts_[kName];
      const CString name(rules::SatelliteName(text));
      // The texts are kept only with lists, where they stay parallel to satellitePlaces_ for
      // WorkbookSatellites.
      if (lists_ != nullptr) satelliteTexts_.push_back({name, texts_[kFre]});
      // A name longer than kSatelliteNameBytes is reported with the prefix that the TP file keeps.
      if (name.size() > rules::kSatelliteNameBytes) {
        const std::string kept = std::to_string(rules::kSatelliteNameBytes);
        Add({FindingKind::NameTruncated, here.sheet, here.line, rules::kColumns[kName], text,
             "the name " + Quoted(name) + " has " + std::to_string(name.size()) +
                 " bytes; the TP file keeps its first " + kept + ", " +
                 Quoted(name.substr(0, rules::kSatelliteNameBytes)) + ": shorten it to " + kept +
                 " bytes"});
      }
      if (const auto lost = CodePageLoss(nameAsWritten_)) {
        Add({FindingKind::NameCodePage, here.sheet, here.line, rules::kColumns[kName], text,
             "the code page " + platform::NarrowCharset() + " of this system cannot hold " + *lost +
                 " of the name: the TP file stores " +
                 Quoted(name.substr(0, rules::kSatelliteNameBytes)) +
                 "; write the name in characters of " + platform::NarrowCharset()});
      }
      // On a satellite row the Fre cell holds the longitude text, so only these two cells are
      // checked for numbers read in part.
      CheckNumber(kSymbolRate);
      CheckNumber(kPolar);
      break;
    }
    case RowEnd::Tp:
      // This holds only once an earlier sheet has a satellite. TP rows before any satellite at all
      // are not grouped here.
      if (!satelliteInTable_ && satellites_ > 0) carriedOver_.Take(here);
      ++tps_;
      tpPlaces_.push_back(here);
      CheckNumber(kFre);
      CheckNumber(kSymbolRate);
      break;
    case RowEnd::OverTpLimit:
      // Rows over the limit build up until the next satellite row or the end of the import tells
      // them.
      overLimit_.Take(here);
      break;
    case RowEnd::OfRefusedSatellite:
      ofRefusedSatellite_.Take(here);
      break;
    case RowEnd::NoRoom:
      // Only the last refused row is kept; TellCapacity, at table end, tells it with the rows
      // after it.
      noRoomLine_ = line_;
      noRoomSatellite_ = rules::IsSatelliteRow(texts_[kName]);
      break;
    case RowEnd::Skipped:
    case RowEnd::Failed:
      break;
  }
}

void ImportChecker::TableEnded(bool stoppedEarly) {
  // When the sheet was not cut short, a trailing run of empty rows is told as reaching the sheet's
  // end.
  CloseEmptyRun(!stoppedEarly);
  TellCarriedOver();
  TellCapacity();
}

Finding ImportChecker::RowFinding(const BrokenRule& broken) const {
  const CString text = WithoutTrailingZeros(broken.found);
  const CString column = rules::kColumns[broken.column];
  Finding finding{FindingKind::Report, sheets_[table_], broken.line, column, text, {}};
  // The finding fails the import unless rules::IsWarning marks its rule as a warning.
  finding.fails = !rules::IsWarning(broken.rule);
  if (broken.rule == rules::Rule::EmptyValue) {
    finding.message = column + " is empty: the row is skipped";
    return finding;
  }
  if (broken.rule == rules::Rule::TpPolarity) {
    finding.message = column + " " + Quoted(text) +
                      " is not H or V: the row is not imported, and the import fails";
    return finding;
  }
  // The two rules handled above have no range; the four capacity rules never get here because
  // RuleBroken returns first.
  const rules::ValueRange& range = *rules::RangeOf(broken.rule);
  const bool satellite = broken.rule == rules::Rule::SatelliteLocalFre1 ||
                         broken.rule == rules::Rule::SatelliteLocalFre2;
  const CString read = std::to_string(broken.made);
  const auto partly = PartialReading(text);
  // When the text differs from the number made (the text "12x" read as 12, say), the message adds
  // "(read as 12)", unless PartialReading explains it. A text equal to the number gets no note.
  finding.message = column + " " + Quoted(text) +
                    (partly         ? " (" + *partly + ")"
                     : text == read ? ""
                                    : " (read as " + read + ")") +
                    " is outside " + std::to_string(range.low) + ".." + std::to_string(range.high) +
                    " for the " + range.what + (satellite ? " of a satellite" : " of a TP") +
                    ": the row is not imported, and the import fails";
  return finding;
}

void ImportChecker::RuleBroken(const BrokenRule& broken) {
  switch (broken.rule) {
    case rules::Rule::TpLimit:
    case rules::Rule::SatelliteNoRoom:
    case rules::Rule::TpNoRoom:
    case rules::Rule::TpOfRefusedSatellite:
      return;  // told with their lines and counts as tp-limit and capacity findings
    default:
      break;
  }
  Finding finding = RowFinding(broken);
  // RowRead has already extended the run to this row, so a match on last means the row is one of
  // the run's empty rows.
  if (run_.open && run_.last == line_) {
    // A row of an empty run: its warnings are told by the run once it is long.
    if (run_.last - run_.first < kLongEmptyRun) run_.held.push_back(std::move(finding));
    return;
  }
  Add(std::move(finding));
}

void ImportChecker::Entry(std::int32_t level, const CString& message) {
  // Entries made during a row are skipped; only entries outside rows become findings here.
  if (inRow_) return;  // a row's entries come as RuleBroken
  // One line a finding: "Description: ...\r\n Message:..." goes on one line.
  CString oneLine = message;
  // Every CR LF pair is removed, so a message of several lines becomes one line.
  for (std::size_t at; (at = oneLine.find("\r\n")) != CString::npos;) oneLine.erase(at, 2);
  // Before any table is started the entry has no sheet and sorts with the workbook-wide findings.
  Finding finding{FindingKind::Report, started_ ? sheets_[table_] : CString(), 0, {}, {}, oneLine};
  finding.fails = level == CLogStd::LevelError;
  Add(std::move(finding));
}

void ImportChecker::CheckNumber(int column) {
  const CString& text = texts_[column];
  // PartialReading gives a reason only when just part of the text was read as a number.
  if (const auto why = PartialReading(text)) {
    const CString shown = WithoutTrailingZeros(text);
    const CString name = rules::kColumns[column];
    Add({FindingKind::NumberReadInPart, sheets_[table_], line_, name, shown,
         name + " " + Quoted(shown) + ": " + *why});
  }
}

void ImportChecker::CloseEmptyRun(bool sheetEnds) {
  if (!run_.open) return;
  run_.open = false;
  const int rows = run_.last - run_.first + 1;
  if (rows < kLongEmptyRun) {
    // A short run gives back each held warning as its own finding.
    for (Finding& finding : run_.held) Add(std::move(finding));
    run_.held.clear();
    return;
  }
  run_.held.clear();
  Finding finding{FindingKind::EmptyRows,
                  sheets_[table_],
                  run_.first,
                  {},
                  {},
                  Lines(run_.first, run_.last) + " are empty (" +
                      text::Plural(rows, "row", "rows") +
                      ", each with three warnings in the report)"};
  if (!sheetEnds) {
    finding.message +=
        "; the data goes on at line " + std::to_string(run_.last + 1) + ": delete the empty rows";
  } else {
    std::string error;
    // The workbook is read again to find the cell whose value makes the sheet reach down to these
    // rows. If the read fails, the error is ignored and the generic ending is used.
    const auto tail = tails_.Read(table_, run_.last - 1, &error);
    if (tail && !tail->lastCell.empty()) {
      finding.value = tail->lastValue;
      finding.message += "; the sheet reaches down to them only because of the value " +
                         Quoted(tail->lastValue) + " in " + tail->lastCell +
                         ": delete that value and the empty rows";
    } else {
      finding.message += "; they run to the end of the sheet: delete them";
    }
  }
  Add(std::move(finding));
}

void ImportChecker::TellTpLimit() {
  if (overLimit_.count == 0) return;
  // The group is copied and reset before it is told, so a later call does not tell it again.
  const LineGroup group = overLimit_;
  overLimit_ = {};
  CString whose = satellitePlaces_.empty() ? CString("the TP rows before the first satellite")
                                           : "the satellite on " + At(satellitePlaces_.back());
  CString lines = Lines(group.first.line, group.last.line);
  // When the group crosses sheets, the end line gets its own sheet name.
  if (group.last.sheet != group.first.sheet)
    lines = "line " + std::to_string(group.first.line) + " to " + At(group.last);
  Add({FindingKind::TpLimit,
       group.first.sheet,
       group.first.line,
       {},
       {},
       text::Plural(group.count, "TP", "TPs") + " past the " +
           std::to_string(rules::kMaxTpsPerSatellite) + "th of " + whose + " (" + lines +
           text::PluralForm(group.count, ") is", ") are") +
           " not written: a satellite holds at most " +
           text::Plural(rules::kMaxTpsPerSatellite, "TP", "TPs") +
           "; give the rest a satellite row of their own"});
}

// Called before a satellite is pushed and at table end, so satellitePlaces_.back() is the earlier
// sheet's last satellite. It is never empty here, because rows are only taken once satellites_ >
// 0.
void ImportChecker::TellCarriedOver() {
  if (carriedOver_.count == 0) return;
  const LineGroup group = carriedOver_;
  carriedOver_ = {};
  Add({FindingKind::TpWithoutSatellite,
       group.first.sheet,
       group.first.line,
       {},
       {},
       text::Plural(group.count, "TP row", "TP rows") + " (" +
           Lines(group.first.line, group.last.line) +
           text::PluralForm(group.count, ") comes", ") come") +
           " before the first satellite of this sheet: the receiver counts them to the "
           "satellite on " +
           At(satellitePlaces_.back()) + "; put a satellite row (\"#name\") above them"});
}

void ImportChecker::TellCapacity() {
  // The counts are those reached so far: the records made before the file filled.
  const CString held = "the TP file is full (" +
                       std::to_string(rules::RecordBytes(satellites_, tps_)) + " of " +
                       std::to_string(rules::kRecordArea) + " record bytes used, " +
                       text::Plural(satellites_, "satellite", "satellites") + " and " +
                       text::Plural(tps_, "TP", "TPs") + ")";
  if (noRoomLine_ != 0) {
    CString unread;
    std::string error;
    if (const auto tail = tails_.Read(table_, noRoomLine_, &error)) {
      unread = text::Plural(tail->satelliteRows, "satellite row", "satellite rows") + " and " +
               text::Plural(tail->tpRows, "TP row", "TP rows") + " after it";
    } else {
      unread = "the rows after it (they could not be counted: " + error + ")";
    }
    Add({FindingKind::Capacity,
         sheets_[table_],
         noRoomLine_,
         {},
         {},
         held + ": this " + (noRoomSatellite_ ? "satellite" : "TP") + " and " + unread +
             " in this sheet are not read; put them into a workbook of their own (a second "
             "TP file)"});
    // Reset to 0, the mark for no refused row, so the row is told only once.
    noRoomLine_ = 0;
  }
  if (ofRefusedSatellite_.count != 0) {
    const LineGroup group = ofRefusedSatellite_;
    ofRefusedSatellite_ = {};
    Add({FindingKind::Capacity,
         group.first.sheet,
         group.first.line,
         {},
         {},
         held + ": " + text::Plural(group.count, "TP row", "TP rows") + " (" +
             Lines(group.first.line, group.last.line) +
             text::PluralForm(group.count, ") whose satellite did not fit is not written",
                              ") whose satellite did not fit are not written")});
  }
}

std::vector<WorkbookSatellite> ImportChecker::WorkbookSatellites(
    const std::vector<SatelliteInfo*>& satellites, const std::vector<TpInfo*>& tps) const {
  // CheckRecords found the places parallel to the records; the texts are kept
  // beside them.
  if (satelliteTexts_.size() != satellites.size()) {
    throw std::logic_error("the checks kept the texts of " +
                           std::to_string(satelliteTexts_.size()) +
                           " satellites, the import made " + std::to_string(satellites.size()));
  }
  std::vector<WorkbookSatellite> placed;
  for (std::size_t k = 0; k < satellites.size(); ++k) {
    const SatelliteInfo& record = *satellites[k];
    WorkbookSatellite& satellite = placed.emplace_back();
    satellite.record = &record;
    satellite.place = satellitePlaces_[k];
    satellite.name = satelliteTexts_[k].name;
    satellite.longitude = satelliteTexts_[k].longitude;
    // The range is clamped to tps.size(): with tpIndex 30, tpCount 5 and 32 TPs, only TPs 30 and
    // 31 are paired.
    const std::size_t last = std::min(std::size_t{record.tpIndex()} + record.tpCount(), tps.size());
    for (std::size_t j = record.tpIndex(); j < last; ++j)
      satellite.tps.emplace_back(tps[j], tpPlaces_[j]);
  }
  return placed;
}

void ImportChecker::ImportEnded(bool good, const std::vector<SatelliteInfo*>& satellites,
                                const std::vector<TpInfo*>& tps) {
  // A TP-limit group still open after the last satellite is told here.
  TellTpLimit();
  // A run still open means the read stopped inside it, so its held warnings are told one by one
  // and no EmptyRows finding is made.
  if (run_.open) {  // the read broke off inside the run
    run_.open = false;
    for (Finding& finding : run_.held) Add(std::move(finding));
  }
  if (!started_) {
    for (Finding& finding : unrelatedSheets_) Add(std::move(finding));
  }
  if (good) {
    const auto add = [this](Finding finding) { Add(std::move(finding)); };
    // The checks' own count of the records disagrees with the import's: a
    // fault of this program, told as a finding rather than ending it; the
    // TP file is the import's alone.
    try {
      CheckRecords(satellites, tps, satellitePlaces_, tpPlaces_, add);
      if (lists_ != nullptr) {
        summaries_ = CheckAgainstLists(*lists_, WorkbookSatellites(satellites, tps), add);
      }
    } catch (const std::logic_error& e) {
      Add({FindingKind::Report,
           {},
           0,
           {},
           {},
           CString("the checks could not place their findings (") + e.what() +
               "); this is a fault of the program: please report it"});
    }
  }
  // Sheet by sheet in workbook order, line by line; findings about the
  // whole workbook first.
  std::unordered_map<CString, std::ptrdiff_t> sheetOrder;
  // Walking backward lets the first of two equal sheet names keep the lower index.
  for (std::size_t k = sheets_.size(); k-- > 0;)
    sheetOrder[sheets_[k]] = static_cast<std::ptrdiff_t>(k);
  const auto order = [&sheetOrder](const Finding& finding) {
    const auto at = sheetOrder.find(finding.sheet);
    // Workbook-wide findings get -1 and come first; a sheet not in the map sorts after every known
    // sheet.
    const std::ptrdiff_t sheet = finding.sheet.empty()    ? -1
                                 : at == sheetOrder.end() ? std::ssize(sheetOrder)
                                                          : at->second;
    return std::pair(sheet, finding.line);
  };
  // The stable sort keeps findings with the same sheet and line in the order they were added.
  std::stable_sort(findings_.begin(), findings_.end(),
                   [&](const Finding& a, const Finding& b) { return order(a) < order(b); });
}

}  // namespace checks
