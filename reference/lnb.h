#pragma once
// The LNB a workbook's satellite is received through, as `new` is told it:
// "universal", "c-band" or its two local frequencies "LO1,LO2" in MHz.
#include <optional>
#include <string_view>

namespace reference {

struct Lnb {
  int lo1 = 0, lo2 = 0;
  int low = 0, high = 0;  // the band in MHz; 0 when the tuner's range decides
  // Whether a TP of this frequency (MHz) comes through it to the tuner.
  bool Takes(int mhz) const;
};

// Nothing for any other text, or local frequencies outside the workbook's
// range.
std::optional<Lnb> ReadLnb(std::string_view text);

// The LNB of a satellite of the workbook, by its local frequencies: a named
// one with its band where they are its, else one the tuner's range decides.
Lnb LnbOf(int lo1, int lo2);

}  // namespace reference
