/*
 * Turns the rows of the workbook's selected tables into owned SatelliteInfo and TpInfo records.
 * ReadAll lists the tables that carry every required column, then ReadTable walks each one row by
 * row. ProcessRow sends each row to the skip, satellite or TP path, and every broken rule goes
 * through Broken to both the report and the observer. One ReadState lives for the whole ReadAll,
 * so tpCount and satelliteRefused carry across table boundaries, while line, failed and stopTable
 * restart with each table.
 */
#include "ExcelReader/source/SatelliteReader.h"

#include <cstdint>

#include "ExcelReader/source/VariantToText.h"
#include "report/LogStd.h"
#include "rules/channel_rules.h"

namespace {

using rules::Column;
using rules::Rule;

// The first argument of CLogStd is the source line of the call; the row's line, where needed, goes
// into the message.
void Error(int line, const char* message) { CLogStd(line, CLogStd::LevelError).WriteText(message); }

template <typename... Args>
void ErrorFormat(int line, const char* format, const Args&... args) {
  CLogStd(line, CLogStd::LevelError).WriteFormat(format, args...);
}

}  // namespace

// The level follows the rule: warning rules never make the import fail on their own, because
// state.failed is set only by the callers. The observer gets the trimmed text of the column the
// rule looked at, not the whole row.
void CSatelliteReader::Broken(Rule rule, Column column, const CString (&texts)[4],
                              std::int32_t made, const ReadState& state) {
  CLogStd(__LINE__, rules::IsWarning(rule) ? CLogStd::LevelWarning : CLogStd::LevelError)
      .WriteFormat(rules::MessageOf(rule, column), state.line);
  if (m_pObserver) m_pObserver->RuleBroken({rule, column, state.line, texts[column], made});
}

CSatelliteReader::~CSatelliteReader() {
  for (SatelliteInfo* satellite : m_vecSatellite) delete satellite;
  for (TpInfo* tp : m_vecTp) delete tp;
}

// GetColumnNames may raise; that is left to ReadAll's catch, so one unreadable sheet fails the
// whole listing. A false return from it leaves columns empty, and the table is then not selected.
bool CSatelliteReader::IsSatelliteTable(const CString& table) {
  if (!m_pConnection || m_pConnection->GetState() == ado::adStateClosed) return false;
  CStringArray columns;
  // A table the provider does not know has no columns; one that cannot be
  // read raises, and the import fails saying why.
  GetColumnNames(table, columns);
  // Every required column must match some column name, in any order, and extra columns are
  // allowed. The observer hears about every table listed, selected or not.
  for (int required = 0; required < rules::kColumnCount; ++required) {
    bool found = false;
    for (const CString& column : columns) {
      if (rules::MatchesColumn(column, static_cast<Column>(required))) {
        found = true;
        break;
      }
    }
    if (!found) {
      if (m_pObserver) m_pObserver->TableListed(table, columns, false);
      return false;
    }
  }
  if (m_pObserver) m_pObserver->TableListed(table, columns, true);
  return true;
}

// names is appended to, not cleared first.
bool CSatelliteReader::GetSatelliteTables(CStringArray& names) {
  if (!m_pConnection || m_pConnection->GetState() == ado::adStateClosed) return false;
  CStringArray tables;
  if (!GetTableNames(tables)) return false;
  for (const CString& table : tables) {
    if (IsSatelliteTable(table)) names.push_back(table);
  }
  return true;
}

// Reading stops at the first table that returns false, so later tables are never read and the
// records made so far stay in the lists.
bool CSatelliteReader::ReadAll() {
  CStringArray tables;
  try {
    if (!m_pConnection || m_pConnection->GetState() == ado::adStateClosed) {
      Error(__LINE__, "Open excel file failed!");
      if (m_openError) {
        // The operator is told why, in the form of every other COM error.
        ErrorFormat(__LINE__, "Com error Description: %s\r\n Message:%s",
                    m_openError->Description(), m_openError->ErrorMessage());
      }
      return false;
    }
    if (!GetSatelliteTables(tables)) {
      Error(__LINE__, "Get excel file's tables name failed!");
      return false;
    }
  } catch (const _com_error& e) {
    // The state read or a listing raised (a sheet that cannot be read
    // included): no table can be trusted.
    ErrorFormat(__LINE__, "Com error Description: %s\r\n Message:%s", e.Description(),
                e.ErrorMessage());
    return false;
  }
  ReadState state;
  for (const CString& table : tables) {
    if (!ReadTable(table, state)) return false;
  }
  return true;
}

bool CSatelliteReader::ReadTable(const CString& table, ReadState& state) {
  ado::RecordsetPtr recordset;
  if (ado::CreateRecordset(recordset) != S_OK) {
    Error(__LINE__, "Create ado Recordset failed!");
    return false;
  }
  state.line = 1;
  state.failed = false;
  state.stopTable = false;
  if (m_pObserver) m_pObserver->TableStarted(table);
  try {
    const CVariant query = NarrowTextVariant("Select * From [" + table + "] ");
    recordset->Open(query.get(), ConnectionVariant(m_pConnection.get()), ado::adOpenDynamic,
                    ado::adLockPessimistic, ado::adCmdText);
    const CVariant columns[4] = {
        NarrowTextVariant(rules::kColumns[0]), NarrowTextVariant(rules::kColumns[1]),
        NarrowTextVariant(rules::kColumns[2]), NarrowTextVariant(rules::kColumns[3])};
    while (!recordset->GetEndOfFile()) {
      CString texts[4];
      const CVariant name = recordset->GetCollect(columns[0].get());
      texts[0] = rules::Trim(VariantToText(name.get()));
      for (int c = 1; c < 4; ++c)
        texts[c] = rules::Trim(VariantToText(recordset->GetCollect(columns[c].get()).get()));
      // name stays alive until ProcessRow returns, so the UTF-16 view into its BSTR is valid only
      // for that call.
      const VARIANT& held = name.get();
      ProcessRow(texts,
                 held.vt == VT_BSTR && held.bstrVal != nullptr ? std::u16string_view(held.bstrVal)
                                                               : std::u16string_view(),
                 state);
      // A capacity refusal leaves the cursor on the refused row and stops this table only; ReadAll
      // still goes on to the next table.
      if (state.stopTable) break;
      recordset->MoveNext();
    }
  } catch (const _com_error& e) {
    ErrorFormat(__LINE__, "Com error Description: %s\r\n Message:%s", e.Description(),
                e.ErrorMessage());
    return false;
  }
  if (m_pObserver) m_pObserver->TableEnded(state.stopTable);
  // The last satellite of the table gets its count here, since no later satellite row will set it.
  if (state.tpCount != 0 && !m_vecSatellite.empty()) {
    m_vecSatellite.back()->setTpCount(static_cast<std::uint16_t>(state.tpCount));
  }
  // The lists are shared by all tables, so this fails only while no table so far has yielded an
  // accepted satellite.
  if (m_vecSatellite.empty()) {
    Error(__LINE__, "The Count of satllite is too much!");
    return false;
  }
  return !state.failed;
}

void CSatelliteReader::ProcessRow(const CString (&texts)[4], std::u16string_view nameAsWritten,
                                  ReadState& state) {
  ++state.line;
  if (m_pObserver) m_pObserver->RowRead(state.line, texts, nameAsWritten);
  RowEnd end = RowEnd::Skipped;
  const std::string_view views[4] = {texts[0], texts[1], texts[2], texts[3]};
  // In a skipped row only the three value columns are checked for emptiness; the name column is
  // not reported.
  if (rules::IsSkippedRow(views)) {
    for (const Column column : {rules::kFre, rules::kSymbolRate, rules::kPolar}) {
      if (texts[column].empty()) Broken(Rule::EmptyValue, column, texts, 0, state);
    }
  } else if (rules::IsSatelliteRow(texts[rules::kName])) {
    end = ProcessSatellite(texts, state);
  } else {
    end = ProcessTp(texts, state);
  }
  if (m_pObserver) m_pObserver->RowEnded(end);
}

RowEnd CSatelliteReader::ProcessSatellite(const CString (&texts)[4], ReadState& state) {
  // The satellite before this one gets its TP count now, whatever this row's
  // outcome; after a capacity refusal the last accepted satellite already
  // has its count and keeps it.
  if (!m_vecSatellite.empty() && !state.satelliteRefused) {
    m_vecSatellite.back()->setTpCount(static_cast<std::uint16_t>(state.tpCount));
  }
  state.tpCount = 0;

  // The TP index is the position the satellite's first TP will take in m_vecTp. For example, with
  // 5 TPs already stored, the next accepted TP goes to index 5.
  auto* satellite = new SatelliteInfo();
  satellite->setTpIndex(static_cast<std::uint16_t>(m_vecTp.size()));
  satellite->setSateName(rules::SatelliteName(texts[rules::kName]));
  bool failed = false;
  // A satellite row carries its two local frequencies in the symbol-rate and polarity columns.
  const std::int32_t localFre1 = rules::ReadNumber(texts[rules::kSymbolRate]);
  if (!rules::kSatelliteLocalFre1.Holds(localFre1)) {
    Broken(Rule::SatelliteLocalFre1, rules::kSymbolRate, texts, localFre1, state);
    failed = true;
  }
  const std::int32_t localFre2 = rules::ReadNumber(texts[rules::kPolar]);
  if (!rules::kSatelliteLocalFre2.Holds(localFre2)) {
    Broken(Rule::SatelliteLocalFre2, rules::kPolar, texts, localFre2, state);
    failed = true;
  }
  if (failed) {
    delete satellite;
    state.failed = true;
    return RowEnd::Failed;
  }
  satellite->setLocalFre1(static_cast<std::uint16_t>(localFre1));
  satellite->setLocalFre2(static_cast<std::uint16_t>(localFre2));
  // A refused satellite sets satelliteRefused, so its TPs, even those in later tables, end as
  // OfRefusedSatellite until the next satellite row is accepted.
  if (rules::SatelliteFits(m_vecSatellite.size(), m_vecTp.size())) {
    m_vecSatellite.push_back(satellite);
    state.satelliteRefused = false;
    return RowEnd::Satellite;
  }
  delete satellite;
  Broken(Rule::SatelliteNoRoom, rules::kName, texts, 0, state);
  state.satelliteRefused = true;
  state.stopTable = true;
  return RowEnd::NoRoom;
}

// All three value checks run before returning, so every broken rule of the row is reported, not
// just the first.
RowEnd CSatelliteReader::ProcessTp(const CString (&texts)[4], ReadState& state) {
  auto* tp = new TpInfo();
  bool failed = false;
  const std::int32_t fre = rules::ReadNumber(texts[rules::kFre]);
  if (!rules::kTpFrequency.Holds(fre)) {
    Broken(Rule::TpFrequency, rules::kFre, texts, fre, state);
    failed = true;
  }
  const std::optional<std::uint8_t> polar = rules::ReadPolarity(texts[rules::kPolar]);
  if (!polar) {
    Broken(Rule::TpPolarity, rules::kPolar, texts, 0, state);
    failed = true;
  }
  const std::int32_t symbolRate = rules::ReadNumber(texts[rules::kSymbolRate]);
  if (!rules::kTpSymbolRate.Holds(symbolRate)) {
    Broken(Rule::TpSymbolRate, rules::kSymbolRate, texts, symbolRate, state);
    failed = true;
  }
  if (failed) {
    delete tp;
    state.failed = true;
    return RowEnd::Failed;
  }
  // A TP that passes the value checks is then tried against the refused satellite, the
  // per-satellite limit and the image capacity, in that order; only the last of these stops the
  // table.
  if (state.satelliteRefused) {
    // Its satellite was refused for capacity: the TP belongs to no record.
    delete tp;
    Broken(Rule::TpOfRefusedSatellite, rules::kName, texts, 0, state);
    return RowEnd::OfRefusedSatellite;
  }
  // Once tpCount reaches the limit, each further TP up to the next satellite row is dropped with a
  // warning, and reading goes on.
  if (state.tpCount >= rules::kMaxTpsPerSatellite) {
    delete tp;
    Broken(Rule::TpLimit, rules::kName, texts, 0, state);
    return RowEnd::OverTpLimit;
  }
  // polar holds a value here, because an empty polarity set failed and returned above.
  tp->setFreAndPolar(static_cast<std::uint16_t>(fre), *polar);
  tp->setSymbolRate(static_cast<std::uint16_t>(symbolRate));
  if (rules::TpFits(m_vecSatellite.size(), m_vecTp.size())) {
    m_vecTp.push_back(tp);
    ++state.tpCount;
    return RowEnd::Tp;
  }
  delete tp;
  // Unlike a satellite refusal, a TP refusal leaves satelliteRefused unchanged, so the next
  // table's TPs still attach to the last satellite.
  Broken(Rule::TpNoRoom, rules::kName, texts, 0, state);
  state.stopTable = true;
  return RowEnd::NoRoom;
}
