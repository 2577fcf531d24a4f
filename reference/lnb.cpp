/*
 * Builds the LNB of a satellite, either from the text given to `new` or from a workbook's local
 * frequencies. The named bands from the channel rules carry a fixed MHz range. Any other LNB
 * leaves low and high at 0, so Takes asks the tuner rules whether the intermediate frequency fits.
 */
#include "reference/lnb.h"

#include "reference/list_values.h"
#include "rules/channel_rules.h"
#include "workbook/ascii.h"

namespace reference {
namespace {

Lnb Named(const rules::LnbBand& band) { return {band.lo1, band.lo2, band.low, band.high}; }

std::optional<int> LocalFrequency(std::string_view text, const rules::ValueRange& range) {
  const auto value = ReadListNumber(text);
  if (!value || *value < range.low || *value > range.high) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

bool Lnb::Takes(int mhz) const {
  if (high != 0) return mhz >= low && mhz <= high;
  // A high of 0 means no named band applies, so the tuner's range decides.
  return rules::TunerTakes(rules::TuningOf(lo1, lo2, mhz).intermediate);
}

Lnb LnbOf(int lo1, int lo2) {
  for (const rules::LnbBand& band : {rules::kUniversalLnb, rules::kCBandLnb}) {
    // The order of the two local frequencies does not matter for the match; the named band's own
    // order is returned.
    if ((lo1 == band.lo1 && lo2 == band.lo2) || (lo1 == band.lo2 && lo2 == band.lo1))
      return Named(band);
  }
  return Lnb{lo1, lo2};
}

std::optional<Lnb> ReadLnb(std::string_view text) {
  if (ascii::EqualsNoCase(text, "universal")) return Named(rules::kUniversalLnb);
  if (ascii::EqualsNoCase(text, "c-band")) return Named(rules::kCBandLnb);
  // The text is split at the first comma, and ReadListNumber trims each part, so "9750, 10600" is
  // read. "9750,10600,1" fails because its second part is no number.
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto lo1 = LocalFrequency(text.substr(0, comma), rules::kSatelliteLocalFre1);
  const auto lo2 = LocalFrequency(text.substr(comma + 1), rules::kSatelliteLocalFre2);
  if (!lo1 || !lo2) return std::nullopt;
  return Lnb{*lo1, *lo2};
}

}  // namespace reference
