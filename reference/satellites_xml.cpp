// enigma2's satellites.xml:
//   <satellites>
//     <sat name="19.2E Astra 1KR/1L/1M/1N" flags="1" position="192">
//       <transponder frequency="11778000" symbol_rate="27500000"
//                    polarization="1" fec_inner="3" system="0" modulation="1"/>
// position in tenths of a degree (west negative), polarization 0 H, 1 V,
// 2 L, 3 R, system 0 DVB-S, 1 DVB-S2. Read through the engine's hardened
// parser: no document type, so no entity is declared or expanded; tokens,
// nesting and the file's size are capped. A transponder with a missing or
// unreadable value, or a satellite with an unreadable position, is skipped
// and told; a satellite left without a TP is dropped.
#include <array>

#include "os/byte_source.h"
#include "reference/list_formats.h"
#include "reference/list_values.h"
#include "reference/longitude.h"
#include "workbook/error.h"
#include "workbook/expat_parser.h"

namespace reference::detail {
namespace {

// The list's bytes, for the parser; failures name no part (the caller
// names the file).
class ListInput : public workbook::XmlInput {
 public:
  explicit ListInput(std::string bytes) : source_(os::ByteSource::FromMemory(std::move(bytes))) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = source_->ReadAt(offset_, size, buffer);
    offset_ += n;
    return n;
  }
  std::string Label() const override { return {}; }
  const char* Kind() const override { return "a TP list"; }

 private:
  std::shared_ptr<const os::ByteSource> source_;
  std::uint64_t offset_ = 0;
};

class SatellitesXml : public workbook::XmlHandler {
 public:
  explicit SatellitesXml(TpList& list) : list_(list) {}
  workbook::ExpatParser* stream = nullptr;

  void StartElement(std::string_view, std::string_view local,
                    const workbook::XmlAttributes& attributes) override {
    ++depth_;
    if (depth_ == 1 && local != "satellites") {
      stream->Fail("neither a satellites.xml list nor a dvbv5 scan file: its root element is <" +
                   Shown(local) + ">, not <satellites>");
    }
    if (depth_ == 2 && local == "sat") {
      inSat_ = ReadSatellite(attributes);
    } else if (depth_ == 3 && inSat_ && local == "transponder") {
      std::string why;
      if (auto tp = ReadTransponder(attributes, &why)) {
        tp->line = stream->Line();
        list_.satellites.back().tps.push_back(*tp);
      } else {
        list_.Skip(stream->Line(), why);
      }
    }
  }
  void EndElement(std::string_view, std::string_view) override {
    if (--depth_ == 1 && inSat_) {
      inSat_ = false;
      if (list_.satellites.back().tps.empty()) list_.satellites.pop_back();
    }
  }

 private:
  bool ReadSatellite(const workbook::XmlAttributes& attributes) {
    ListSatellite satellite;
    const char* name = attributes.Get("name");
    satellite.name = name != nullptr ? name : "";
    satellite.line = stream->Line();
    satellite.file = list_.file;
    if (const char* position = attributes.Get("position")) {
      const auto value = ReadListNumber(position);
      // Some lists count west as 1800..3599 tenths east.
      if (!value || *value < -1800 || *value >= 3600) {
        list_.Skip(satellite.line, "the position \"" + Shown(position) +
                                       "\" is no longitude in tenths of a degree; the "
                                       "satellite is skipped with its transponders");
        return false;
      }
      satellite.position = static_cast<int>(*value > 1800 ? *value - 3600 : *value);
    }
    satellite.namedPosition = SplitPosition(satellite.name, satellite.position).position;
    list_.satellites.push_back(std::move(satellite));
    return true;
  }

  static std::optional<ListTp> ReadTransponder(const workbook::XmlAttributes& attributes,
                                               std::string* why) {
    const char* names[] = {"frequency", "symbol_rate", "polarization"};
    for (const char* name : names) {
      if (attributes.Get(name) == nullptr)
        return *why = std::string("a transponder without ") + name, std::nullopt;
    }
    ListTp tp;
    const ListValue frequency = ReadFrequency("the frequency ", attributes.Get("frequency"));
    if (!frequency.value) return *why = frequency.why, std::nullopt;
    tp.frequencyKhz = *frequency.value;
    const ListValue rate = ReadSymbolRate("the symbol_rate ", attributes.Get("symbol_rate"));
    if (!rate.value) return *why = rate.why, std::nullopt;
    tp.symbolRate = *rate.value;
    const char* polarization = attributes.Get("polarization");
    const auto value = ReadListNumber(polarization);
    if (!value || *value < 0 || *value > 3) {
      *why =
          "the polarization " + Shown(polarization) + " is none of 0 (H), 1 (V), 2 (L) and 3 (R)";
      return std::nullopt;
    }
    tp.polarisation =
        std::array{Polarisation::H, Polarisation::V, Polarisation::L, Polarisation::R}[*value];
    if (const char* system = attributes.Get("system")) {
      const std::string_view value(system);
      tp.system = value == "0"   ? DeliverySystem::DvbS
                  : value == "1" ? DeliverySystem::DvbS2
                                 : DeliverySystem::Unknown;
    }
    return tp;
  }

  TpList& list_;
  int depth_ = 0;
  bool inSat_ = false;
};

}  // namespace

void ReadSatellitesXml(std::string bytes, TpList& list) {
  SatellitesXml handler(list);
  // Editors that save "Unicode" keep the declaration's UTF-8: the byte
  // order mark is what counts.
  const std::string_view mark = std::string_view(bytes).substr(0, 2);
  const char* encoding = mark == "\xFF\xFE" || mark == "\xFE\xFF" ? "UTF-16" : nullptr;
  try {
    workbook::ExpatParser stream(std::make_unique<ListInput>(std::move(bytes)), handler,
                                 workbook::XmlNames::Resolved, encoding);
    handler.stream = &stream;
    stream.ParseAll();
  } catch (const workbook::Error& e) {
    throw ListError(e.what());
  }
  if (list.satellites.empty() && list.skippedCount == 0)
    throw ListError("a satellites.xml without a satellite that has a transponder");
}

}  // namespace reference::detail
