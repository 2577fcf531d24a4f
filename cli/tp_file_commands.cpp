/*
 * Runs the show and diff commands on TP files. Each file is read whole, up to a size cap, and
 * decoded into a DecodedImage of satellites, TPs and findings. That image is then printed as text
 * or JSON, or compared with a second file. A satellite owns the TPs from its tpIndex over tpCount
 * entries, clamped to the TP table by TpRange. TPs inside no satellite's range are listed apart in
 * both commands. Diff pairs satellites by name, then the rest by order, and compares their TPs
 * keyed by frequency and polarity.
 */
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "checks/finding.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/tp_file_support.h"
#include "image/FlashInfoDecoder.h"
#include "image/FlashInfoImage.h"
#include "os/byte_source.h"
#include "platform/codepage.h"
#include "text/plural.h"

namespace zembra_cli {
namespace {

// A TP file is 2 KiB; anything much larger is no TP file and is not read whole.
constexpr std::size_t kLargestRead = 64 * 1024;

// A TP file's bytes. Opened without blocking and read only when it is a
// regular file: a pipe, device or folder is refused with the reason.
std::optional<std::string> ReadWhole(const std::string& path, std::ostream& err) {
  // A file over the cap gives no bytes, and a read failure throws FileError. Both paths end in
  // nullopt after writing one message to err.
  try {
    if (auto bytes = os::ReadSmallFile(platform::NativePath(path), kLargestRead)) return bytes;
    err << "zembra-tp: '" << platform::Printable(path) << "' is far larger than a TP file\n";
  } catch (const os::FileError& e) {
    err << "zembra-tp: cannot read '" << platform::Printable(path) << "': " << e.what() << '\n';
  }
  return std::nullopt;
}

}  // namespace

// Read problems are reported here and give nullopt. Whatever the decoder makes of the bytes is
// passed on as it returns.
std::optional<DecodedImage> LoadTpFile(const std::string& path, std::ostream& err) {
  const auto bytes = ReadWhole(path, err);
  if (!bytes) return std::nullopt;
  return DecodeFlashInfoImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
}

// An empty charset option means the system's narrow character set.
std::string NamesCharset(const TpFileOptions& options) {
  return options.charset.empty() ? platform::NarrowCharset() : options.charset;
}

std::string NameUtf8(const SatelliteInfo& s, const TpFileOptions& options) {
  return platform::Utf8FromUtf16(platform::WideFromNarrow(s.sateName(), NamesCharset(options)));
}

namespace {

// A name as output shows it: UTF-8, with control characters and bytes that
// are no character of the names' set escaped (\x1b), so a TP file cannot
// drive the terminal; the bytes in the file stay as they are.
std::string NameShown(const SatelliteInfo& s, const TpFileOptions& options) {
  // The lossless conversion keeps bytes that are no character of the set, so DisplayUtf8 can
  // escape them instead of dropping them.
  return platform::DisplayUtf8(
      platform::WideFromNarrowLossless(s.sateName(), NamesCharset(options)));
}

// The same in the locale's character set, for the terminal.
std::string NameForTerminal(const SatelliteInfo& s, const TpFileOptions& options) {
  return platform::NarrowFromWide(platform::Utf16FromUtf8(NameShown(s, options)));
}

// A set polar bit is shown as vertical and a clear one as horizontal.
char Polar(const TpInfo& t) { return t.polar() ? 'V' : 'H'; }

std::string TpJson(const TpInfo& t) {
  return "{\"fre\": " + std::to_string(t.fre()) + ", \"polar\": \"" + Polar(t) +
         "\", \"symbolRate\": " + std::to_string(t.symbolRate()) + "}";
}

}  // namespace

// Both ends are clamped to the TP table, so a damaged tpIndex or tpCount gives a shorter or empty
// range, never an index past the end. With 10 TPs, tpIndex 8 and tpCount 5 give [8, 10), and
// tpIndex 12 gives [10, 10).
std::pair<std::size_t, std::size_t> TpRange(const DecodedImage& image, std::size_t k) {
  const std::size_t first = std::min<std::size_t>(image.satellites[k].tpIndex(), image.tps.size());
  const std::size_t last =
      std::min<std::size_t>(first + image.satellites[k].tpCount(), image.tps.size());
  return {first, last};
}

namespace {

// TPs not in any satellite's range.
std::vector<std::size_t> UnassignedTps(const DecodedImage& image) {
  // Overlapping ranges simply mark the same TPs twice; only TPs that no range touches are
  // returned.
  std::vector<bool> owned(image.tps.size(), false);
  for (std::size_t k = 0; k < image.satellites.size(); ++k) {
    const auto [first, last] = TpRange(image, k);
    for (std::size_t j = first; j < last; ++j) owned[j] = true;
  }
  std::vector<std::size_t> free;
  for (std::size_t j = 0; j < owned.size(); ++j) {
    if (!owned[j]) free.push_back(j);
  }
  return free;
}

void ShowText(const std::string& path, const DecodedImage& image, const TpFileOptions& options,
              std::ostream& out) {
  out << platform::Printable(path) << ": "
      << text::Plural(image.satellites.size(), "satellite", "satellites") << ", "
      << text::Plural(image.tps.size(), "TP", "TPs") << ", " << image.recordBytes() << " of "
      << kFlashRecordAreaSize << " record bytes used\n";
  char line[128];
  for (std::size_t k = 0; k < image.satellites.size(); ++k) {
    const SatelliteInfo& s = image.satellites[k];
    const auto [first, last] = TpRange(image, k);
    // The range is printed inclusive and 0-based, while the satellite number is 1-based. For
    // example, first 0 and last 3 print "TPs 0-2 (3)". An empty range prints first-first. The
    // count in parentheses is the stored tpCount, which can exceed what the clamped range lists.
    std::snprintf(line, sizeof line, "%3zu  LO %5u/%5u  TPs %zu-%zu (%u)  ", k + 1, s.localFre1(),
                  s.localFre2(), first, last == first ? first : last - 1, s.tpCount());
    out << line << NameForTerminal(s, options) << '\n';
    for (std::size_t j = first; j < last; ++j) {
      std::snprintf(line, sizeof line, "       %5u %c %5u\n", image.tps[j].fre(),
                    Polar(image.tps[j]), image.tps[j].symbolRate());
      out << line;
    }
  }
  const auto free = UnassignedTps(image);
  if (!free.empty()) {
    out << "TPs that belong to no satellite:\n";
    for (const std::size_t j : free) {
      // Unassigned TPs are shown with their 0-based place in the TP table.
      std::snprintf(line, sizeof line, "  %3zu  %5u %c %5u\n", j, image.tps[j].fre(),
                    Polar(image.tps[j]), image.tps[j].symbolRate());
      out << line;
    }
  }
  for (const ImageFinding& f : image.findings) {
    // Each offset is given both in decimal and as four hex digits.
    std::snprintf(line, sizeof line, "Finding at offset %zu (0x%04zx): ", f.offset, f.offset);
    out << line << f.message << '\n';
  }
  out << (image.valid() ? "Valid.\n" : std::to_string(image.findings.size()) + " findings.\n");
}

void ShowJson(const std::string& path, const DecodedImage& image, const TpFileOptions& options,
              std::ostream& out) {
  // The JSON is written by hand. The path and names go through the JSON escapers, and numbers and
  // booleans are written bare.
  out << "{\n  \"file\": " << JsonNarrow(path) << ",\n  \"size\": " << image.size
      << ",\n  \"valid\": " << (image.valid() ? "true" : "false")
      << ",\n  \"recordBytes\": " << image.recordBytes()
      << ",\n  \"recordArea\": " << kFlashRecordAreaSize << ",\n  \"satellites\": [";
  for (std::size_t k = 0; k < image.satellites.size(); ++k) {
    const SatelliteInfo& s = image.satellites[k];
    // A comma goes before every element but the first, so no trailing comma is left. tpIndex and
    // tpCount are the stored values, while "tps" holds only the clamped range.
    out << (k ? "," : "") << "\n    {\"name\": " << JsonString(NameShown(s, options))
        << ", \"localFre1\": " << s.localFre1() << ", \"localFre2\": " << s.localFre2()
        << ", \"tpIndex\": " << s.tpIndex() << ", \"tpCount\": " << s.tpCount() << ", \"tps\": [";
    const auto [first, last] = TpRange(image, k);
    for (std::size_t j = first; j < last; ++j)
      out << (j > first ? ", " : "") << TpJson(image.tps[j]);
    out << "]}";
  }
  out << "\n  ],\n  \"unassignedTps\": [";
  const auto free = UnassignedTps(image);
  for (std::size_t i = 0; i < free.size(); ++i) {
    out << (i ? ", " : "") << "{\"index\": " << free[i]
        << ", \"tp\": " << TpJson(image.tps[free[i]]) << "}";
  }
  out << "],\n  \"findings\": [";
  for (std::size_t i = 0; i < image.findings.size(); ++i) {
    out << (i ? "," : "") << "\n    {\"offset\": " << image.findings[i].offset
        << ", \"message\": " << JsonString(image.findings[i].message) << "}";
  }
  // An empty findings array closes on the same line; a filled one closes on a line of its own.
  out << (image.findings.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// --- diff ------------------------------------------------------------------

struct TpKey {
  std::uint16_t fre;
  char polar;
  // Orders by frequency, then polarity. A multimap of these keys keeps a TP that a satellite lists
  // twice.
  bool operator<(const TpKey& o) const { return fre != o.fre ? fre < o.fre : polar < o.polar; }
};

std::multimap<TpKey, std::uint16_t> TpsOf(const DecodedImage& image, std::size_t first,
                                          std::size_t last) {
  std::multimap<TpKey, std::uint16_t> tps;
  for (std::size_t j = first; j < last; ++j)
    tps.insert({{image.tps[j].fre(), Polar(image.tps[j])}, image.tps[j].symbolRate()});
  return tps;
}

void DiffTps(const std::multimap<TpKey, std::uint16_t>& before,
             const std::multimap<TpKey, std::uint16_t>& after, std::ostream& out) {
  // find returns the first entry with a key. Duplicates on one side therefore all compare with the
  // first match on the other, and an extra duplicate in "after" is not reported as added.
  for (const auto& [key, rate] : before) {
    const auto match = after.find(key);
    if (match == after.end()) {
      out << "  TP removed: " << key.fre << ' ' << key.polar << ' ' << rate << '\n';
    } else if (match->second != rate) {
      out << "  TP " << key.fre << ' ' << key.polar << ": symbol rate " << rate << " -> "
          << match->second << '\n';
    }
  }
  for (const auto& [key, rate] : after) {
    if (before.find(key) == before.end())
      out << "  TP added: " << key.fre << ' ' << key.polar << ' ' << rate << '\n';
  }
}

// Pairs satellites by name first, then the rest by their order.
std::vector<std::pair<std::optional<std::size_t>, std::optional<std::size_t>>> PairSatellites(
    const DecodedImage& a, const DecodedImage& b) {
  // The first pass pairs exactly equal stored names, using each satellite of b at most once.
  // Duplicate names pair in order.
  std::vector<std::optional<std::size_t>> partner(a.satellites.size());
  std::vector<bool> taken(b.satellites.size(), false);
  for (std::size_t i = 0; i < a.satellites.size(); ++i) {
    for (std::size_t j = 0; j < b.satellites.size(); ++j) {
      if (!taken[j] && a.satellites[i].sateName() == b.satellites[j].sateName()) {
        partner[i] = j;
        taken[j] = true;
        break;
      }
    }
  }
  // Each satellite of a still unpaired takes the lowest untaken satellite of b. With a = [X, Y]
  // and b = [Z, X], X pairs with b's X and Y with Z, which diff then reports as a name change.
  // Since taken flags only ever turn on, next never needs to move back.
  std::size_t next = 0;
  for (std::size_t i = 0; i < a.satellites.size(); ++i) {
    if (partner[i]) continue;
    while (next < taken.size() && taken[next]) ++next;
    if (next < taken.size()) {
      partner[i] = next;
      taken[next] = true;
    }
  }
  std::vector<std::pair<std::optional<std::size_t>, std::optional<std::size_t>>> pairs;
  for (std::size_t i = 0; i < a.satellites.size(); ++i) pairs.push_back({i, partner[i]});
  // Satellites of b left unpaired follow as additions.
  for (std::size_t j = 0; j < b.satellites.size(); ++j) {
    if (!taken[j]) pairs.push_back({std::nullopt, j});
  }
  return pairs;
}

}  // namespace

int RunShow(const std::string& tpFile, const TpFileOptions& options, std::ostream& out,
            std::ostream& err) {
  const auto image = LoadTpFile(tpFile, err);
  if (!image) return kUsageError;
  // A file of another size or without the mark is no TP file: its bytes
  // read as records would be noise on the terminal.
  if (image->size != kFlashInfoImageSize || !image->hasInfoMark) {
    // Only the first three findings are told. A JSON request still gets a document with those
    // findings and no records.
    constexpr std::size_t kShown = 3;
    DecodedImage shown = *image;  // its first findings, and no records
    shown.satellites.clear();
    shown.tps.clear();
    shown.findings.resize(std::min(kShown, shown.findings.size()));
    err << "zembra-tp: '" << platform::Printable(tpFile) << "' is not a TP file:";
    for (std::size_t i = 0; i < shown.findings.size(); ++i) {
      err << (i ? "; " : " ") << shown.findings[i].message;
    }
    err << '\n';
    if (options.json) ShowJson(tpFile, shown, options, out);
    // A file that is no TP file gives the same status as an invalid one, not a usage error.
    return kImportFailed;
  }
  if (options.json) {
    ShowJson(tpFile, *image, options, out);
  } else {
    ShowText(tpFile, *image, options, out);
  }
  // A readable but invalid file is still printed in full, then ends with kImportFailed.
  return image->valid() ? kOk : kImportFailed;
}

int RunDiff(const std::string& oldFile, const std::string& newFile, const TpFileOptions& options,
            std::ostream& out, std::ostream& err) {
  const auto a = LoadTpFile(oldFile, err);
  // The second file is read only when the first was, so a read failure is reported once.
  const auto b = a ? LoadTpFile(newFile, err) : std::nullopt;
  if (!a || !b) return kUsageError;
  // Differences between damaged files would say nothing true.
  for (const auto& [image, path] : {std::pair{&*a, &oldFile}, std::pair{&*b, &newFile}}) {
    if (!image->valid()) {
      err << "zembra-tp: '" << platform::Printable(*path)
          << "' is not a valid TP file: " << image->findings.front().message
          << " (zembra-tp show lists every finding)\n";
      return kUsageError;
    }
  }
  // Changes are gathered first, so the exit status can depend on whether any were found.
  std::ostringstream changes;
  for (const auto& [i, j] : PairSatellites(*a, *b)) {
    if (!j) {
      // A removed satellite is numbered by its place in the old file; added and changed ones by
      // their place in the new file.
      changes << "Satellite removed: " << NameForTerminal(a->satellites[*i], options) << " ("
              << *i + 1 << ")\n";
      continue;
    }
    if (!i) {
      const SatelliteInfo& s = b->satellites[*j];
      changes << "Satellite added: " << NameForTerminal(s, options) << " (" << *j + 1 << "), LO "
              << s.localFre1() << '/' << s.localFre2() << ", "
              << text::Plural(s.tpCount(), "TP", "TPs") << '\n';
      continue;
    }
    const SatelliteInfo& x = a->satellites[*i];
    const SatelliteInfo& y = b->satellites[*j];
    // A paired satellite is reported only when its detail has content, so unchanged pairs print
    // nothing.
    std::ostringstream detail;
    if (x.sateName() != y.sateName()) {
      detail << "  name " << NameForTerminal(x, options) << " -> " << NameForTerminal(y, options)
             << '\n';
    }
    if (x.localFre1() != y.localFre1() || x.localFre2() != y.localFre2()) {
      detail << "  local frequencies " << x.localFre1() << '/' << x.localFre2() << " -> "
             << y.localFre1() << '/' << y.localFre2() << '\n';
    }
    // Each file's TP range is clamped against its own TP table.
    const auto [af, al] = TpRange(*a, *i);
    const auto [bf, bl] = TpRange(*b, *j);
    DiffTps(TpsOf(*a, af, al), TpsOf(*b, bf, bl), detail);
    if (!detail.str().empty()) {
      changes << "Satellite changed: " << NameForTerminal(y, options) << " (" << *j + 1 << ")\n"
              << detail.str();
    }
  }
  // Unassigned TPs are compared as one pool per file, whatever their places in the table.
  std::multimap<TpKey, std::uint16_t> freeA, freeB;
  for (const std::size_t j : UnassignedTps(*a))
    freeA.insert({{a->tps[j].fre(), Polar(a->tps[j])}, a->tps[j].symbolRate()});
  for (const std::size_t j : UnassignedTps(*b))
    freeB.insert({{b->tps[j].fre(), Polar(b->tps[j])}, b->tps[j].symbolRate()});
  std::ostringstream freeChanges;
  DiffTps(freeA, freeB, freeChanges);
  if (!freeChanges.str().empty())
    changes << "TPs that belong to no satellite:\n" << freeChanges.str();
  out << changes.str();
  // Identical files give kOk; any printed difference gives kImportFailed.
  return changes.str().empty() ? kOk : kImportFailed;
}

}  // namespace zembra_cli
