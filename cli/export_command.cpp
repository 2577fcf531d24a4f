// zembra-tp export: a workbook, written with libxlsxwriter, that `build`
// turns back into the same TP file.
#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/tp_file_support.h"
#include "platform/codepage.h"
#include "platform/output_file.h"
#include "rules/channel_rules.h"
#include "workbook/ascii.h"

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
  const std::string utf8 = platform::Utf8FromUtf16(wide);
  for (std::size_t i = 0; i + 7 <= utf8.size(); ++i) {
    if (utf8[i] == '_' && utf8[i + 1] == 'x' && utf8[i + 6] == '_' &&
        std::all_of(utf8.begin() + static_cast<long>(i) + 2,
                    utf8.begin() + static_cast<long>(i) + 6, ascii::IsHexDigit)) {
      return "it holds an escape sequence of the workbook format (_xHHHH_)";
    }
  }
  return std::nullopt;
}

// Where libxlsxwriter, which writes only to a file it names itself, writes
// the workbook before it goes out through the writer every output takes: an
// anonymous file in memory, or on Windows a temporary file deleted again.
class ScratchFile {
 public:
#ifdef _WIN32
  ScratchFile()
      : name_((std::filesystem::temp_directory_path() /
               ("zembra-export-" + std::to_string(std::random_device{}()) + ".xlsx"))
                  .string()) {}
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove(name_, ec);
  }
  bool ok() const { return true; }
  bool ReadAll(std::string& bytes) const {
    std::ifstream in(name_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  }
#else
  ScratchFile()
      : fd_(::memfd_create("zembra-export", MFD_CLOEXEC)),
        name_("/proc/self/fd/" + std::to_string(fd_)) {}
  ~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  bool ReadAll(std::string& bytes) const {
    if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
    char buffer[1 << 16];
    while (true) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
#endif
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& name() const { return name_; }

 private:
#ifndef _WIN32
  int fd_;
#endif
  std::string name_;
};

bool EndsInXlsx(const std::string& path) {
  constexpr std::string_view kExtension = ".xlsx";
  return path.size() > kExtension.size() &&
         std::equal(kExtension.rbegin(), kExtension.rend(), path.rbegin(),
                    [](char a, char b) { return a == ascii::ToLower(b); });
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

  // The bytes go out through the output writer (a symlink replaced, never
  // written through; the old workbook kept whole on any failure).
  const ScratchFile scratch;
  lxw_workbook* book = scratch.ok() ? workbook_new(scratch.name().c_str()) : nullptr;
  if (book == nullptr) {
    err << "zembra-tp: cannot make the workbook for '" << platform::Printable(workbook)
        << "': " << std::strerror(errno) << '\n';
    return kCannotWrite;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(book, "TP file");
  lxw_row_t row = 0;
  if (image->satellites.empty()) {
    // A table with the four columns but no satellite fails the import; an
    // empty TP file comes from a workbook without such a table.
    worksheet_write_string(sheet, 0, 0, "This TP file holds no satellite.", nullptr);
  } else {
    for (lxw_col_t c = 0; c < 4; ++c)
      worksheet_write_string(sheet, 0, c, rules::kColumns[c], nullptr);
  }
  auto writeTp = [&](const TpInfo& t) {
    ++row;
    worksheet_write_number(sheet, row, 1, t.fre(), nullptr);
    worksheet_write_number(sheet, row, 2, t.symbolRate(), nullptr);
    worksheet_write_string(sheet, row, 3, t.polar() ? "V" : "H", nullptr);
  };
  for (std::size_t j = 0; j < LeadingUnassignedTps(*image); ++j) writeTp(image->tps[j]);
  for (std::size_t k = 0; k < image->satellites.size(); ++k) {
    const SatelliteInfo& s = image->satellites[k];
    ++row;
    worksheet_write_string(sheet, row, 0, ("#" + NameUtf8(s, options)).c_str(), nullptr);
    // The image does not keep a satellite's longitude.
    worksheet_write_string(sheet, row, 1, "unknown", nullptr);
    worksheet_write_number(sheet, row, 2, s.localFre1(), nullptr);
    worksheet_write_number(sheet, row, 3, s.localFre2(), nullptr);
    const auto [first, last] = TpRange(*image, k);
    for (std::size_t j = first; j < last; ++j) writeTp(image->tps[j]);
  }
  const lxw_error made = workbook_close(book);
  std::string bytes;
  const bool read = made == LXW_NO_ERROR && scratch.ReadAll(bytes);
  std::string reason;
  if (!read) {
    err << "zembra-tp: cannot make the workbook for '" << platform::Printable(workbook) << "'"
        << (made != LXW_NO_ERROR ? std::string(": ") + lxw_strerror(made) : std::string()) << '\n';
    return kCannotWrite;
  }
  if (platform::WriteOutputFile(workbook, bytes, /*keepIdentical=*/false, &reason) ==
      platform::OutputResult::Failed) {
    err << "zembra-tp: " << reason << '\n';
    return kCannotWrite;
  }
  out << "Wrote " << platform::Printable(workbook) << ": " << image->satellites.size()
      << " satellites, " << row - image->satellites.size() << " TP rows\n";
  return image->valid() ? kOk : kImportFailed;
}

}  // namespace zembra_cli
