/*
 * Opens a workbook named by a connection string's Data Source and keeps it until Close, along with
 * three sheet-name lookups: exact names, ASCII-lowercased names, and names that occur more than
 * once. Open builds the workbook and the lookups in locals and moves them into the members only
 * after the last step that can throw, so a failed Open leaves the connection closed.
 * Recordset::Open calls FindSheet to resolve a table's sheet, and OpenSchema lists the sheets as
 * "name$" tables through fixed text rows. Open, GetState, Close and OpenSchema each pass an
 * injected-failure check before anything else.
 */
#include <new>

#include "os/byte_source.h"
#include "platform/ado/ado.h"
#include "platform/ado/faults.h"
#include "platform/ado/query.h"
#include "platform/ado/raise.h"
#include "platform/ado/row_source.h"
#include "platform/codepage.h"
#include "workbook/ascii.h"
#include "workbook/error.h"
#include "workbook/workbook.h"

namespace ado {
namespace {

// Throws a _com_error when an injected failure is set for this call, through CheckInjected.
void Check(Call call) { CheckInjected(static_cast<int>(call)); }

// The engine's reason, after the workbook it concerns (path as shown).
std::string OpenFailure(const std::string& path, const workbook::Error& e) {
  // Damaged and TooLarge share the generic "Cannot read" message after the switch.
  switch (e.kind()) {
    case workbook::Error::Kind::CannotOpen:
      return "Cannot open the workbook '" + path + "': " + e.what() + ".";
    case workbook::Error::Kind::NotAWorkbook:
      return "'" + path + "' is not a workbook: " + e.what() + ".";
    case workbook::Error::Kind::Unsupported:
      return "The workbook '" + path + "' cannot be read: " + e.what() + ".";
    case workbook::Error::Kind::Damaged:
    case workbook::Error::Kind::TooLarge:
      break;
  }
  return "Cannot read the workbook '" + path + "': " + e.what() + ".";
}

// A sheet's name with ASCII letters in lower case, as names are compared.
std::string Folded(std::string name) {
  for (char& c : name) c = ascii::ToLower(c);
  return name;
}

}  // namespace

Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::Open(const std::u16string& connectionString, const std::u16string&,
                      const std::u16string&, std::int32_t) {
  Check(Call::ConnectionOpen);
  // A second Open is refused rather than replacing the workbook that is already open.
  if (workbook_) Raise(adErrObjectOpen, "Operation is not allowed when the object is open.");
  // A file name is bytes: whatever did not decode on the way in goes back
  // to the same bytes here.
  const std::string text = platform::NarrowFromWideLossless(connectionString);
  const std::optional<std::string> path = DataSourceOf(text);
  // Raise throws, so the code below can dereference path.
  if (!path) Raise(E_FAIL, "The connection string names no Data Source.");
  // Computed before the try so every catch below can name the file in the form messages use.
  const std::string shown = platform::DisplayUtf8(*path);
  std::shared_ptr<workbook::Workbook> book;
  std::unordered_map<std::string, std::size_t> byName, byFoldedName;
  std::unordered_set<std::string> givenTwice;
  try {
    // NativePath turns the narrow, losslessly escaped path back into the system's form, so
    // undecodable bytes reach the file system unchanged.
    book = workbook::OpenWorkbook(os::ByteSource::OpenFile(platform::NativePath(*path)));
    const auto& sheets = book->Sheets();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      // The first index of a name stays and later copies only mark it; for sheets "A", "B", "A",
      // byName is {A:0, B:1} and givenTwice is {A}.
      if (!byName.emplace(sheets[i].name, i).second) givenTwice.insert(sheets[i].name);
      // Names that differ only in case are not marked as given twice: "Data" then "DATA" both fold
      // to "data", which keeps index 0.
      byFoldedName.emplace(Folded(sheets[i].name), i);  // the first of those names stays
    }
  } catch (const workbook::Error& e) {
    Raise(E_FAIL, OpenFailure(shown, e));
  } catch (const os::FileError& e) {
    Raise(E_FAIL, "Cannot open the workbook '" + shown + "': " + e.what() + ".");
  } catch (const std::bad_alloc&) {
    Raise(E_OUTOFMEMORY, "Not enough memory to open the workbook '" + shown + "'.");
  }
  shownPath_ = shown;  // may throw: the connection is open only after it
  workbook_ = std::move(book);
  sheetByName_ = std::move(byName);
  sheetByFoldedName_ = std::move(byFoldedName);
  namesGivenTwice_ = std::move(givenTwice);
}

// An exact match wins over a case-folded one. With sheets "data" and "Data", asking for "Data"
// gives 1 and "DATA" gives 0. Expects an open connection, since workbook_ is dereferenced below.
std::optional<std::size_t> Connection::FindSheet(const std::string& name) const {
  std::size_t index;
  if (const auto exact = sheetByName_.find(name); exact != sheetByName_.end()) {
    index = exact->second;
  } else if (const auto folded = sheetByFoldedName_.find(Folded(name));
             folded != sheetByFoldedName_.end()) {
    index = folded->second;
  } else {
    return std::nullopt;
  }
  const std::string& sheetName = workbook_->Sheets()[index].name;
  // The sheet is refused only when its own name is duplicated, whether it was reached by the exact
  // or the folded lookup.
  if (namesGivenTwice_.count(sheetName) != 0) {
    // Reading the first twice would make a wrong TP file: said instead.
    Raise(E_FAIL, "The workbook '" + shownPath_ + "' has more than one sheet named '" +
                      platform::Printable(sheetName) +
                      "', so no table can tell which is meant; rename all but one of them.");
  }
  return index;
}

std::int32_t Connection::GetState() {
  Check(Call::ConnectionState);
  return workbook_ ? adStateOpen : adStateClosed;
}

void Connection::Close() {
  Check(Call::ConnectionClose);
  if (!workbook_) Raise(adErrObjectClosed, "Operation is not allowed when the object is closed.");
  // Only this connection's hold is dropped; a sheet row source keeps its own shared_ptr, so an
  // open recordset can go on reading.
  workbook_.reset();
  shownPath_.clear();
  sheetByName_.clear();
  sheetByFoldedName_.clear();
  namesGivenTwice_.clear();
}

RecordsetPtr Connection::OpenSchema(std::int32_t schema, const VARIANT&, const VARIANT&) {
  Check(Call::OpenSchema);
  if (!workbook_) Raise(adErrObjectClosed, "Operation is not allowed when the object is closed.");
  // Restriction arguments are ignored; any schema but tables is refused.
  if (schema != adSchemaTables) Raise(E_NOTIMPL, "Only the table schema is provided.");
  std::vector<std::vector<std::string>> rows;
  // The "$" suffix gives the table form that SheetOfTable strips again when a query names the
  // table.
  for (const auto& sheet : workbook_->Sheets()) rows.push_back({sheet.name + "$", "TABLE"});
  auto recordset = std::make_shared<Recordset>();
  // A limit of -1 means no row limit, since OpenOn maps any negative limit to INT64_MAX.
  recordset->OpenOn(MakeTextRows({"TABLE_NAME", "TABLE_TYPE"}, std::move(rows)), -1);
  return recordset;
}

HRESULT CreateConnection(ConnectionPtr& out) {
  // Released first so that, on an injected failure, the caller holds an empty pointer alongside
  // the failing HRESULT.
  out.Release();
  if (const HRESULT hr = InjectedFailure(Call::CreateConnection); FAILED(hr)) return hr;
  out = std::make_shared<Connection>();
  return S_OK;
}

HRESULT CreateRecordset(RecordsetPtr& out) {
  out.Release();
  if (const HRESULT hr = InjectedFailure(Call::CreateRecordset); FAILED(hr)) return hr;
  out = std::make_shared<Recordset>();
  return S_OK;
}

// Nothing is initialised here; the result is only whatever injected failure is set for this call.
HRESULT OleInitialize() { return InjectedFailure(Call::OleInitialize); }

}  // namespace ado
