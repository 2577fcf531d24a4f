/*
 * Builds the lines `zembra-tp new` prints about each satellite it looked for. ChosenSatelliteText
 * is for a satellite whose TPs went into the workbook: it starts with a fixed first clause and
 * appends one clause for each nonzero count the ChosenSatellite carries. NoUsableTpText explains a
 * satellite that gave no TP. Both pick singular or plural wording from the same counts, and both
 * only return text: the caller decides which stream it goes to.
 */
#include "cli/new_messages.h"

#include "checks/name_code_page.h"
#include "cli/list_reading.h"
#include "platform/codepage.h"
#include "reference/longitude.h"
#include "rules/channel_rules.h"
#include "text/plural.h"

namespace zembra_cli {

std::string ChosenSatelliteText(const reference::ChosenSatellite& chosen, int position,
                                std::size_t satelliteRows) {
  std::string said = reference::LongitudeText(position) + " '" + Narrow(chosen.name) +
                     "': " + text::Plural(chosen.tps.size(), "TP", "TPs") +
                     " on the band of the LNB " + std::to_string(chosen.lnb.lo1) + "/" +
                     std::to_string(chosen.lnb.lo2);
  // The name is tested in the form the workbook writes it. When the system's narrow code page
  // cannot hold part of it, the clause names what is lost and shows the name the TP file gets
  // instead.
  if (const auto lost =
          checks::CodePageLoss(platform::Utf16FromUtf8(rules::SatelliteNameText(chosen.name)))) {
    said += " (the code page " + platform::NarrowCharset() + " of this system cannot hold " +
            *lost + " of the name: the TP file gets '" + Narrow(chosen.name) + "')";
  }
  // Each optional clause is added only when its count is nonzero, so a satellite with nothing
  // dropped keeps the bare first clause.
  if (chosen.outOfRange != 0) {
    said += " (" + std::to_string(chosen.outOfRange) + " more outside the receiver's ranges)";
  }
  if (chosen.offBand != 0) {
    said += "; " + text::Plural(chosen.offBand, "more TP", "more TPs") +
            " of the lists there off that band " +
            text::PluralForm(chosen.offBand, "needs", "need") + " another LNB";
  }
  if (chosen.otherRates != 0) {
    said += "; " + text::Plural(chosen.otherRates, "entry", "entries") + " of the lists " +
            text::PluralForm(chosen.otherRates, "gives", "give") +
            " a TP taken another symbol rate; the first given is written";
  }
  // A satellite kept in a single row needs no note; only a split over several rows is told.
  if (satelliteRows > 1) {
    said += "; in " + std::to_string(satelliteRows) + " satellite rows of at most " +
            text::Plural(rules::kMaxTpsPerSatellite, "TP", "TPs") + ", as the TP file keeps them";
  }
  return said + "\n";
}

std::string NoUsableTpText(const reference::ChosenSatellite& chosen, int position,
                           const std::optional<reference::Lnb>& asked) {
  // This text is only for a chosen with no tps, so the off-band and out-of-range TPs together are
  // all the lists gave there. The sum picks the sentence: 1 gives "the lists' one TP", 3 gives
  // "none of the lists' 3 TPs".
  const std::size_t listed = chosen.offBand + chosen.outOfRange;
  // Without --lnb, both LNB kinds were tried, so the text names both.
  const std::string lnb =
      asked ? "the LNB " + std::to_string(asked->lo1) + "/" + std::to_string(asked->lo2)
            : std::string("a universal or a C-band LNB");
  const std::string where = " at " + reference::LongitudeText(position);
  // One TP and many are told in sentences of their own.
  const std::string one = "the lists' one TP" + where + " is not on the band of " + lnb;
  const std::string many =
      "none of the lists' " + std::to_string(listed) + " TPs" + where + " is on the band of " + lnb;
  // The closing "it" or "them" follows the same count as the opening sentence.
  return text::PluralForm(listed, one, many) +
         " within the receiver's ranges; --lnb LO1,LO2 (each " +
         std::to_string(rules::kSatelliteLocalFre1.low) + ".." +
         std::to_string(rules::kSatelliteLocalFre1.high) +
         " MHz) names another LNB, where one takes " + text::PluralForm(listed, "it", "them");
}

}  // namespace zembra_cli
