#pragma once
// CSatelliteReader turns an opened workbook into the two record lists of the
// flash info image: it selects the tables that carry the four columns, reads
// every row as a satellite ("#" in its name) or a TP, checks each value
// against its range and the capacity of the image, and writes one report
// entry per problem. ReadAll's result is the import's verdict.
#include <vector>

#include "ExcelReader/source/ExcelReader.h"
#include "ExcelReader/source/ImportObserver.h"
#include "image/FlashRecords.h"

class CSatelliteReader : public CExcelReader {
 public:
  CSatelliteReader() = default;
  ~CSatelliteReader() override;  // frees every record

  // Reads every selected table into the lists; true when the import is good.
  bool ReadAll();
  // Appends the tables that carry the four columns, in workbook order.
  bool GetSatelliteTables(CStringArray& names);
  bool IsSatelliteTable(const CString& table);
  // Lets an observer follow the read; null (the default) for none.
  void SetObserver(ImportObserver* observer) { m_pObserver = observer; }

  // The records, owned here, in reading order.
  std::vector<SatelliteInfo*> m_vecSatellite;
  std::vector<TpInfo*> m_vecTp;

 private:
  // State of one ReadAll besides the lists.
  struct ReadState {
    int tpCount = 0;                // TPs accepted since the last satellite row
    int line = 1;                   // per table; the header is line 1
    bool failed = false;            // per table: a row failed a value check
    bool stopTable = false;         // a capacity test refused a row
    bool satelliteRefused = false;  // the last satellite row was refused for capacity
  };

  // Writes the rule's report entry for the row and tells the observer.
  void Broken(rules::Rule rule, rules::Column column, const CString (&texts)[4], std::int32_t made,
              const ReadState& state);
  bool ReadTable(const CString& table, ReadState& state);
  void ProcessRow(const CString (&texts)[4], std::u16string_view nameAsWritten, ReadState& state);
  RowEnd ProcessSatellite(const CString (&texts)[4], ReadState& state);
  RowEnd ProcessTp(const CString (&texts)[4], ReadState& state);

  ImportObserver* m_pObserver = nullptr;
};
