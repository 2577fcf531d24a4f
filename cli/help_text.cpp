#include "cli/help_text.h"

namespace zembra_cli {
namespace {

// Where a line's text starts: after an option's name and the run of blanks
// that aligns the descriptions, else after its own leading blanks.
std::size_t HangingIndent(std::string_view line) {
  const std::size_t lead = line.find_first_not_of(' ');
  if (lead == std::string_view::npos) return 0;
  const std::size_t gap = line.find("  ", lead);
  if (gap != std::string_view::npos) {
    const std::size_t text = line.find_first_not_of(' ', gap);
    if (text != std::string_view::npos) return text;
  }
  return lead;
}

// One line broken into lines of at most width (a word longer than that
// stays whole), joined by line feeds.
std::string WrapLine(std::string_view line, std::size_t width) {
  const std::size_t indent = HangingIndent(line);
  // An indent that would leave too little room is none.
  const std::string pad(indent < width / 2 ? indent : 0, ' ');
  std::string out;
  std::string rest(line);
  std::size_t floor = indent;
  while (rest.size() > width) {
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut <= floor) cut = rest.find(' ', width);
    if (cut == std::string::npos) break;
    out.append(rest, 0, cut).append("\n");
    const std::size_t next = rest.find_first_not_of(' ', cut);
    rest = pad + (next == std::string::npos ? std::string() : rest.substr(next));
    floor = pad.size();
  }
  return out + rest;
}

}  // namespace

std::string WrapHelp(std::string_view help, std::size_t width) {
  std::string out;
  for (;;) {
    const std::size_t end = help.find('\n');
    out += WrapLine(help.substr(0, end), width);
    if (end == std::string_view::npos) return out;
    out += '\n';
    help.remove_prefix(end + 1);
  }
}

}  // namespace zembra_cli
