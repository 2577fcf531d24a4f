// enigma2's satellites.xml:
//   <satellites>
//     <sat name="19.2E Astra 1KR/1L/1M/1N" flags="1" position="192">
//       <transponder frequency="11778000" symbol_rate="27500000"
//                    polarization="1" fec_inner="3" system="0" modulation="1"/>
// position in tenths of a degree (west negative), polarization 0 H, 1 V,
// 2 L, 3 R, system 0 DVB-S, 1 DVB-S2. Read through the engine's hardened
// parser: no document type, so no entity is declared or expanded; tokens,
// nesting and the file's size are capped.
#include <array>

#include "reference/list_formats.h"
#include "workbook/error.h"
#include "workbook/xml_stream.h"

namespace reference::detail {
namespace {

// The list's bytes, for the parser; failures name no part (the caller
// names the file).
class ListInput : public workbook::XmlInput {
 public:
  explicit ListInput(std::shared_ptr<const os::ByteSource> source) : source_(std::move(source)) {}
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
  std::vector<ListSatellite> satellites;
  workbook::XmlStream* stream = nullptr;

  void StartElement(std::string_view, std::string_view local,
                    const workbook::XmlAttributes& attributes) override {
    ++depth_;
    if (depth_ == 1 && local != "satellites") {
      stream->Fail("neither a satellites.xml list nor a dvbv5 scan file: its root element is <" +
                   std::string(local) + ">, not <satellites>");
    }
    if (depth_ == 2 && local == "sat") {
      ListSatellite satellite;
      const char* name = attributes.Get("name");
      satellite.name = name != nullptr ? name : "";
      satellite.line = stream->Line();
      if (const char* position = attributes.Get("position")) {
        const auto value = ReadWholeNumber(position);
        // Some lists count west as 1800..3599 tenths east.
        if (!value || *value < -1800 || *value >= 3600) {
          stream->Fail("the position \"" + std::string(position) +
                       "\" is no longitude in tenths of a degree");
        }
        satellite.position = static_cast<int>(*value > 1800 ? *value - 3600 : *value);
      }
      satellites.push_back(std::move(satellite));
      inSat_ = true;
    } else if (depth_ == 3 && inSat_ && local == "transponder") {
      satellites.back().tps.push_back(ReadTransponder(attributes));
    }
  }
  void EndElement(std::string_view, std::string_view) override {
    if (--depth_ == 1) inSat_ = false;
  }

 private:
  std::uint64_t Required(const workbook::XmlAttributes& attributes, const char* name) {
    const char* text = attributes.Get(name);
    if (text == nullptr) stream->Fail(std::string("a transponder without ") + name);
    const auto value = ReadWholeNumber(text);
    if (!value || *value < 0) {
      stream->Fail(std::string("the ") + name + " \"" + text + "\" is no whole number");
    }
    return static_cast<std::uint64_t>(*value);
  }

  ListTp ReadTransponder(const workbook::XmlAttributes& attributes) {
    ListTp tp;
    tp.line = stream->Line();
    const std::uint64_t frequency = Required(attributes, "frequency");
    const auto khz = FrequencyKhzOf(frequency);
    if (!khz) stream->Fail(NoFrequency("the frequency ", frequency));
    tp.frequencyKhz = *khz;
    const std::uint64_t symbolRate = Required(attributes, "symbol_rate");
    const auto rate = SymbolRateOf(symbolRate);
    if (!rate) stream->Fail(NoSymbolRate("the symbol_rate ", symbolRate));
    tp.symbolRate = *rate;
    const std::uint64_t polarization = Required(attributes, "polarization");
    if (polarization > 3) {
      stream->Fail("the polarization " + std::to_string(polarization) +
                   " is none of 0 (H), 1 (V), 2 (L) and 3 (R)");
    }
    tp.polarisation = std::array{Polarisation::H, Polarisation::V, Polarisation::L,
                                 Polarisation::R}[polarization];
    if (const char* system = attributes.Get("system")) {
      const std::string_view value(system);
      tp.system = value == "0" ? "DVB-S" : value == "1" ? "DVB-S2" : "";
    }
    return tp;
  }

  int depth_ = 0;
  bool inSat_ = false;
};

}  // namespace

std::vector<ListSatellite> ReadSatellitesXml(std::shared_ptr<const os::ByteSource> source) {
  SatellitesXml handler;
  try {
    workbook::XmlStream stream(std::make_unique<ListInput>(std::move(source)), handler);
    handler.stream = &stream;
    stream.ParseAll();
  } catch (const workbook::Error& e) {
    throw ListError(e.what());
  }
  return std::move(handler.satellites);
}

}  // namespace reference::detail
