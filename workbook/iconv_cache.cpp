#include "workbook/iconv_cache.h"

#include <cerrno>
#include <map>
#include <string>
#include <utility>

namespace workbook {
namespace {

// The descriptors of one thread, closed when it ends.
class IconvCache {
 public:
  ~IconvCache() {
    for (auto& [sets, cd] : open_) {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
  iconv_t Get(const char* to, const char* from) {
    auto [it, added] = open_.try_emplace({to, from}, reinterpret_cast<iconv_t>(-1));
    if (added) it->second = iconv_open(to, from);
    if (it->second != reinterpret_cast<iconv_t>(-1)) {
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    }
    return it->second;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

}  // namespace

iconv_t CachedIconv(const char* to, const char* from) {
  thread_local IconvCache cache;
  return cache.Get(to, from);
}

namespace {
// What the descriptor still holds, written out (CP1255 and CP1258 hold each
// letter back until they know whether a mark follows), at the end of a text
// or before what does not convert. Only a decoder holds a letter, and UTF-8
// and UTF-16 can write any.
void WriteHeld(iconv_t cd, std::string& out) {
  char buffer[16];
  char* dst = buffer;
  std::size_t room = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
}
}  // namespace

bool IconvAppend(iconv_t cd, char*& in, std::size_t& left, std::string& out) {
  char buffer[512];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t rc = iconv(cd, &in, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      WriteHeld(cd, out);
      return false;
    }
  }
  WriteHeld(cd, out);
  return true;
}

}  // namespace workbook
