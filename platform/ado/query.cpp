/*
 * Parses the two texts the provider understands: the Data Source path inside a connection string,
 * and a query of the form SELECT [TOP n] * FROM [name]. Both scan with ASCII case-insensitive
 * matching for keywords, and anything outside that form gives nullopt, which callers turn into
 * errors.
 */
#include "platform/ado/query.h"

#include <string_view>

#include "workbook/ascii.h"

namespace ado {
namespace {

void SkipSpace(std::string_view& s) {
  while (!s.empty() && ascii::IsSpace(s.front())) s.remove_prefix(1);
}

// A keyword followed by white space.
bool Keyword(std::string_view& s, std::string_view word) {
  SkipSpace(s);
  // A keyword must be followed by white space, so "selection" and "select*" both fail, while
  // leading space is skipped.
  if (!ascii::StartsWithNoCase(s, word) || s.size() == word.size() ||
      !ascii::IsSpace(s[word.size()])) {
    return false;
  }
  s.remove_prefix(word.size());
  return true;
}

}  // namespace

std::optional<std::string> DataSourceOf(const std::string& cs) {
  // The head is matched case-insensitively at its first occurrence, whereas the tail is matched
  // exactly at its last occurrence, so a path may itself contain the tail text.
  constexpr std::string_view kHead = "Data Source=\"";
  constexpr std::string_view kTail = "\"; Extended Properties=";
  std::size_t head = std::string::npos;
  for (std::size_t i = 0; i + kHead.size() <= cs.size(); ++i) {
    if (ascii::StartsWithNoCase(std::string_view(cs).substr(i), kHead)) {
      head = i + kHead.size();
      break;
    }
  }
  if (head == std::string::npos) return std::nullopt;
  const std::size_t tail = cs.rfind(kTail);
  // For `Data Source="a.xls"; Extended Properties="Excel"` this gives a.xls.
  if (tail != std::string::npos && tail >= head) return cs.substr(head, tail - head);
  // Without extended properties the source runs to the last quote.
  const std::size_t quote = cs.rfind('"');
  // A head with no later quote, such as a text ending in `Data Source="`, yields nullopt.
  if (quote == std::string::npos || quote < head) return std::nullopt;
  return cs.substr(head, quote - head);
}

std::optional<SelectQuery> ParseSelect(const std::string& sql) {
  std::string_view s = sql;
  SelectQuery query;
  if (!Keyword(s, "select")) return std::nullopt;
  if (Keyword(s, "top")) {
    SkipSpace(s);
    std::int64_t n = 0;
    std::size_t digits = 0;
    // At most 12 digits keep n below 10^12, far from overflow; a thirteenth digit is left in s,
    // and the '*' check below then fails.
    while (digits < s.size() && ascii::IsDigit(s[digits]) && digits < 12) {
      n = n * 10 + (s[digits] - '0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    s.remove_prefix(digits);
    query.limit = n;
  }
  SkipSpace(s);
  if (s.empty() || s.front() != '*') return std::nullopt;
  s.remove_prefix(1);
  // Keyword skips space first, so "*from" directly after the star is accepted.
  if (!Keyword(s, "from")) return std::nullopt;
  SkipSpace(s);
  if (s.empty() || s.front() != '[') return std::nullopt;
  s.remove_prefix(1);
  // The name runs to the last ']': a sheet's name may hold one ("Ku [main]").
  const std::size_t close = s.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  // "[]" gives an empty table name, which SheetOfTable then rejects.
  query.table = std::string(s.substr(0, close));
  s.remove_prefix(close + 1);
  SkipSpace(s);
  // Any trailing clause, such as "where", makes the whole query unparsable.
  if (!s.empty()) return std::nullopt;  // more text after the name
  return query;
}

}  // namespace ado
