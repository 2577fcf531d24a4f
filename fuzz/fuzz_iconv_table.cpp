// Any bytes as a character set table of the browser build, then the rest as
// text converted through it both ways, as the engine converts.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "os/iconv_table.h"
#include "os/table_iconv.h"

namespace {

void Convert(os::TableIconv& cd, std::string text) {
  char* in = text.data();
  std::size_t left = text.size();
  char out[64];
  while (true) {
    char* dst = out;
    std::size_t room = sizeof out;
    const std::size_t before = left;
    const bool failed = cd.Convert(&in, &left, &dst, &room) == static_cast<std::size_t>(-1);
    if (left > before || in + left != text.data() + text.size()) __builtin_trap();
    if (!failed) break;
    if (errno == E2BIG) continue;
    if (left == 0) break;
    ++in;  // past what does not convert, as the program's callers go on
    --left;
  }
  char* dst = out;
  std::size_t room = sizeof out;
  cd.Convert(nullptr, nullptr, &dst, &room);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t tableSize = 0;
  std::memcpy(&tableSize, data, 4);
  tableSize = std::min<std::uint32_t>(tableSize, static_cast<std::uint32_t>(size - 4));
  auto table = std::make_shared<os::IconvTable>();
  if (!table->Read(std::string_view(reinterpret_cast<const char*>(data) + 4, tableSize))) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 4 + tableSize, size - 4 - tableSize);
  const auto load = [&](const std::string&) { return table; };
  for (const auto& [to, from] : {std::pair{"UTF-8", "CP1252"},
                                 {"CP1252", "UTF-16LE"},
                                 {"UTF-16LE", "CP1252"},
                                 {"CP1252", "CP1252"}}) {
    auto cd = os::TableIconv::Open(to, from, load);
    if (!cd) __builtin_trap();
    Convert(*cd, text);
  }
  return 0;
}
