/*
 * Picks between two caller-given word forms: only a count of exactly 1 takes the first, so 0 takes
 * the plural.
 */
#include "text/plural.h"

#include <utility>

namespace text {

const char* PluralForm(std::size_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

std::string PluralForm(std::size_t count, std::string one, std::string many) {
  // Moving out of the by-value parameter hands back the chosen form without copying it again.
  return count == 1 ? std::move(one) : std::move(many);
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + PluralForm(count, one, many);
}

}  // namespace text
