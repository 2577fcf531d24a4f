// zembra-tp export: a workbook that `build` turns back into the same TP file.
#include <optional>
#include <string>
#include <string_view>

#include "checks/finding.h"
#include "cli/commands.h"
#include "cli/tp_file_support.h"
#include "cli/xlsx_output.h"
#include "os/output_file.h"
#include "platform/codepage.h"
#include "rules/channel_rules.h"
#include "text/plural.h"

namespace zembra_cli {
namespace {

// Why a name cannot be written so that the import reads back the same bytes.
std::optional<std::string> Unrepresentable(const SatelliteInfo& s, const TpFileOptions& options) {
  const std::string_view bytes = s.sateName();
  const std::u16string wide = platform::WideFromNarrow(bytes, NamesCharset(options));
  if (platform::NarrowFromWide(wide, NamesCharset(options)) != bytes) {
    return "its bytes are no text in " + NamesCharset(options);
  }
  const std::string_view trailing = " \t\n\v\f\r";
  if (!bytes.empty() && trailing.find(bytes.back()) != std::string_view::npos) {
    return "it ends in white space, which the import drops";
  }
  // "_x0041_" in a name is escaped when the workbook is written, so the
  // import reads it back as it is.
  return std::nullopt;
}

}  // namespace

int RunExport(const std::string& tpFile, const std::string& workbook, const TpFileOptions& options,
              std::ostream& out, std::ostream& err) {
  if (!EndsInXlsx(workbook)) {
    err << "zembra-tp: export writes .xlsx workbooks; '" << platform::Printable(workbook)
        << "' does not end in .xlsx\n";
    return kUsageError;
  }
  const auto image = LoadTpFile(tpFile, err);
  if (!image) return kUsageError;
  for (const ImageFinding& f : image->findings) {
    err << "Warning: offset " << f.offset << ": " << f.message << '\n';
  }
  bool representable = true;
  for (std::size_t k = 0; k < image->satellites.size(); ++k) {
    if (const auto why = Unrepresentable(image->satellites[k], options)) {
      err << "Error: the name of satellite " << k + 1 << " cannot be written: " << *why << '\n';
      representable = false;
    }
  }
  if (!representable) return kImportFailed;

  std::vector<XlsxRow> rows;
  if (image->satellites.empty()) {
    // A table with the four columns but no satellite fails the import; an
    // empty TP file comes from a workbook without such a table.
    rows.push_back({{"This TP file holds no satellite."}});
  } else {
    rows.push_back(
        {{rules::kColumns[0]}, {rules::kColumns[1]}, {rules::kColumns[2]}, {rules::kColumns[3]}});
  }
  std::size_t tpRows = 0;
  auto addTp = [&](const TpInfo& t) {
    rows.push_back({{}, {{}, t.fre()}, {{}, t.symbolRate()}, {t.polar() ? "V" : "H"}});
    ++tpRows;
  };
  for (std::size_t j = 0; j < LeadingUnassignedTps(*image); ++j) addTp(image->tps[j]);
  for (std::size_t k = 0; k < image->satellites.size(); ++k) {
    const SatelliteInfo& s = image->satellites[k];
    // The image does not keep a satellite's longitude.
    rows.push_back({{rules::SatelliteNameText(NameUtf8(s, options))},
                    {"unknown"},
                    {{}, s.localFre1()},
                    {{}, s.localFre2()}});
    const auto [first, last] = TpRange(*image, k);
    for (std::size_t j = first; j < last; ++j) addTp(image->tps[j]);
  }
  // When the workbook goes to standard output, the summary goes elsewhere.
  std::ostream& summary = os::IsStandardOutput(platform::NativePath(workbook)) ? err : out;
  if (const int status = WriteXlsx(workbook, "TP file", rows, err); status != kOk) return status;
  summary << "Wrote " << platform::Printable(workbook) << ": "
          << text::Plural(image->satellites.size(), "satellite", "satellites") << ", "
          << text::Plural(tpRows, "TP row", "TP rows") << '\n';
  return image->valid() ? kOk : kImportFailed;
}

}  // namespace zembra_cli
