#pragma once
// The TPs of the lists' satellites at one place, each once, as `new` writes
// them and `check --against` compares with them: the same frequency (MHz)
// and polarity once, and a TP that another list, or another entry of one,
// gives within 2 MHz of one already taken is that TP (lists round and
// measure differently: 11095 H and 11096 H). The first list's values win.
#include <cstdint>
#include <vector>

#include "reference/tp_list.h"

namespace reference {

// Frequencies within this of each other, from two lists, are one TP.
inline constexpr std::uint32_t kSameTpKhz = 2000;

// The receiver's whole MHz of a frequency in kHz (12551.5 MHz is 12552).
int MhzOf(std::uint32_t khz);
// The receiver's whole kS/s of a symbol rate in S/s.
int KsOf(std::uint32_t symbolsPerSecond);

struct MergedTp {
  const ListTp* tp;
  const ListSatellite* satellite;  // the list entry it comes from
  // Entries merged into it that give another symbol rate (in kS/s, as the
  // receiver keeps it): the lists disagree, and tp's rate is the one kept.
  std::size_t otherRates = 0;
};

// Horizontal (H, L) first, then vertical (V, R), each by frequency.
std::vector<MergedTp> MergeTps(const std::vector<const ListSatellite*>& satellites);

}  // namespace reference
