#pragma once
// Counts in texts for people: the words in the form their count takes, both
// forms given by the caller ("entry", "entries"; "is", "are"), never an "s"
// added. The choice of form is made here alone.
#include <cstddef>
#include <string>

namespace text {

// one for a count of 1, else many.
const char* PluralForm(std::size_t count, const char* one, const char* many);
std::string PluralForm(std::size_t count, std::string one, std::string many);

// The count and its noun: "1 TP", "3 TPs", "0 entries".
std::string Plural(std::size_t count, const char* one, const char* many);

}  // namespace text
