#include "ExcelReader/source/TpImport.h"

#include "ExcelReader/source/SatelliteReader.h"
#include "image/FlashInfoImage.h"
#include "platform/codepage.h"
#include "report/LogStd.h"

ImportOutcome ImportWorkbook(const CString& path, CBuffer& image, ImportObserver* observer) {
  ImportOutcome outcome;
  {
    // Today's report starts afresh and holds this import alone; its entries
    // are counted, kept and told to the observer.
    ReportSession report([&outcome, observer](std::int32_t level, const CString& message) {
      if (outcome.entries.size() < ImportOutcome::kEntriesKept)
        outcome.entries.push_back({level, message});
      ++outcome.entryCount;
      if (observer) observer->Entry(level, message);
    });
    if (const CString charset = platform::NarrowCharset(); !platform::CanConvert(charset)) {
      // Texts are then taken as UTF-8, which the operator must know.
      CLogStd(__LINE__, CLogStd::LevelWarning)
          .WriteFormat(
              "The character set %s of this system cannot be converted here; texts are "
              "read as UTF-8.",
              charset);
    }
    CSatelliteReader reader;
    reader.SetObserver(observer);
    reader.Open(path);
    outcome.good = reader.ReadAll();
    reader.Close();
    if (observer) observer->ImportEnded(outcome.good, reader.m_vecSatellite, reader.m_vecTp);
    if (outcome.good) {
      outcome.satellites = reader.m_vecSatellite.size();
      outcome.tps = reader.m_vecTp.size();
      outcome.imageBuilt = BuildFlashInfoImage(image, reader.m_vecSatellite, reader.m_vecTp);
    }
    outcome.reportFailure = report.WriteFailure();
  }
  outcome.reportPath = CLogStd::GetReportPath();
  return outcome;
}
