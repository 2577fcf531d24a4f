#include "reference/merged_tps.h"

#include <map>

namespace reference {

int MhzOf(std::uint32_t khz) { return static_cast<int>((khz + 500) / 1000); }
int KsOf(std::uint32_t symbolsPerSecond) {
  return static_cast<int>((symbolsPerSecond + 500) / 1000);
}

namespace {

// Notes on kept that entry, merged into it, gives another symbol rate.
void Merge(MergedTp& kept, const ListTp& entry) {
  if (KsOf(kept.tp->symbolRate) != KsOf(entry.symbolRate)) ++kept.otherRates;
}

}  // namespace

std::vector<MergedTp> MergeTps(const std::vector<const ListSatellite*>& satellites) {
  // Taken TPs by polarity and MHz. Each MHz holds one, so a look around a
  // frequency reads at most five.
  std::map<int, MergedTp> taken[2];
  for (const ListSatellite* s : satellites) {
    for (const ListTp& tp : s->tps) {
      std::map<int, MergedTp>& same = taken[LinearOf(tp.polarisation) == 'V' ? 1 : 0];
      const int mhz = MhzOf(tp.frequencyKhz);
      if (const auto at = same.find(mhz); at != same.end()) {
        Merge(at->second, tp);
        continue;
      }
      const int reach = static_cast<int>(kSameTpKhz / 1000);
      // The nearest taken from another list entry within reach is this TP.
      MergedTp* known = nullptr;
      std::uint32_t nearest = kSameTpKhz;
      for (auto at = same.lower_bound(mhz - reach); at != same.end() && at->first <= mhz + reach;
           ++at) {
        const std::uint32_t other = at->second.tp->frequencyKhz;
        const std::uint32_t apart =
            other > tp.frequencyKhz ? other - tp.frequencyKhz : tp.frequencyKhz - other;
        if (at->second.satellite != s && apart <= nearest) {
          known = &at->second;
          nearest = apart;
        }
      }
      if (known != nullptr) {
        Merge(*known, tp);
      } else {
        same.emplace(mhz, MergedTp{&tp, s, 0});
      }
    }
  }
  std::vector<MergedTp> merged;
  for (const auto& polarity : taken)
    for (const auto& [mhz, tp] : polarity) merged.push_back(tp);
  return merged;
}

}  // namespace reference
