/*
 * Reads a published TP list, from a file or from bytes already in memory, into one TpList. The
 * format is told from the first bytes: XML goes to the satellites.xml reader, and anything else
 * goes to the dvbv5 reader, which takes the file's name as the satellite's. A list whose every
 * entry was skipped is refused with the first skip reason. Every ListError is rethrown with the
 * path in front.
 */
#include "reference/tp_list.h"

#include <filesystem>

#include "os/byte_source.h"
#include "platform/codepage.h"
#include "reference/list_formats.h"
#include "text/plural.h"
#include "workbook/ascii.h"

namespace reference {
namespace {

// The format by its first character: '<' (after a byte order mark, or as
// UTF-16) is XML; anything else is taken as a dvbv5 file.
bool IsXml(std::string_view bytes) {
  const std::string_view two = bytes.substr(0, 2);
  // Either UTF-16 byte order mark, or '<' next to a NUL byte, marks UTF-16 XML; this is checked
  // before any UTF-8 mark is stripped.
  if (two == "\xFF\xFE" || two == "\xFE\xFF" || two == std::string_view("<\0", 2) ||
      two == std::string_view("\0<", 2))
    return true;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  while (!bytes.empty() && ascii::IsSpace(bytes.front())) bytes.remove_prefix(1);
  return !bytes.empty() && bytes.front() == '<';
}

}  // namespace

char LinearOf(Polarisation polarisation) {
  // Circular left switches like horizontal and circular right like vertical, so L gives 'H' and R
  // gives 'V'.
  return polarisation == Polarisation::V || polarisation == Polarisation::R ? 'V' : 'H';
}

const char* SystemName(DeliverySystem system) {
  switch (system) {
    case DeliverySystem::DvbS:
      return "DVB-S";
    case DeliverySystem::DvbS2:
      return "DVB-S2";
    case DeliverySystem::Turbo:
      return "Turbo";
    case DeliverySystem::IsdbS:
      return "ISDB-S";
    case DeliverySystem::Unknown:
      break;
  }
  // Unknown and any unlisted value give the empty string.
  return "";
}

void TpList::Skip(int line, std::string reason) {
  // Only the first kKeptSkips reasons are kept, but all are counted: 15 skips keep 10 reasons and
  // a count of 15.
  if (skipped.size() < kKeptSkips) skipped.push_back({line, std::move(reason)});
  ++skippedCount;
}

TpList ReadTpListBytes(std::string bytes, const std::string& path) {
  TpList list;
  list.file = std::make_shared<const std::string>(path);
  const bool xml = IsXml(bytes);
  try {
    if (xml) {
      detail::ReadSatellitesXml(std::move(bytes), list);
    } else {
      // The file's name as text (the satellite's name), not as shown.
      const std::filesystem::path name = platform::NativePath(path).filename();
      const std::string utf8 = platform::Utf8FromUtf16(
          platform::WideFromNarrowLossless(platform::NarrowFromNative(name)));
      detail::ReadDvbv5(bytes, utf8, list);
    }
    // Each format refuses a list without entries; one whose every entry
    // was skipped is refused here.
    if (list.satellites.empty()) {
      const SkippedEntry& first = list.skipped.front();
      // With skippedCount 3, more is 2 and the message ends "(and 2 more entries skipped)".
      const std::size_t more = list.skippedCount - 1;
      throw ListError(
          "no usable TP: line " + std::to_string(first.line) + ": " + first.reason +
          (more == 0 ? ""
                     : " (and " + text::Plural(more, "more entry", "more entries") + " skipped)"));
    }
  } catch (const ListError& e) {
    // The reader's message gains the quoted path, e.g. "'x.xml': no usable TP: …".
    throw ListError("'" + path + "': " + e.what());
  }
  return list;
}

TpList ReadTpList(const std::string& path) {
  const std::string shown = "'" + path + "'";
  std::string bytes;
  try {
    const auto source = os::ByteSource::OpenFile(platform::NativePath(path));
    // The size is checked before the buffer is allocated; kMaxListBytes >> 20 shows it as 32 MiB.
    if (source->size() > kMaxListBytes) {
      throw ListError(shown + ": larger than " + std::to_string(kMaxListBytes >> 20) +
                      " MiB, far more than any TP list");
    }
    bytes.resize(static_cast<std::size_t>(source->size()));
    if (!source->ReadExactAt(0, bytes.size(), bytes.data()))
      throw ListError(shown + ": the file got shorter while it was read");
  } catch (const os::FileError& e) {
    throw ListError(shown + ": " + e.what());
  }
  // Called outside the try block, so the path is not prefixed twice.
  return ReadTpListBytes(std::move(bytes), path);
}

}  // namespace reference
