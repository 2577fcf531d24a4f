// The C library's iconv for the browser build: emscripten's musl converts
// only a few sets, so the others go through tables made from the build
// machine's iconv (os/table_iconv.h). A table is fetched from the site's
// charsets/ folder (the module's siteUrl) the first time a set is used; the
// engine runs in a Web Worker, where a synchronous request is allowed.
#include <emscripten.h>
#include <iconv.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "os/table_iconv.h"

namespace {

// The table's bytes in memory the module allocated (the caller frees
// them), with their count in *size; null when the site has no such file.
// clang-format off
EM_JS(char*, zembra_fetch_charset_table, (const char* name, int* size), {
  const request = new XMLHttpRequest();
  request.open('GET', new URL('charsets/' + UTF8ToString(name) + '.tbl', Module['siteUrl']), false);
  request.responseType = 'arraybuffer';
  try {
    request.send();
  } catch (error) {
    return 0;
  }
  if (request.status !== 200 || !request.response) return 0;
  const bytes = new Uint8Array(request.response);
  const pointer = _malloc(Math.max(bytes.length, 1));
  HEAPU8.set(bytes, pointer);
  HEAP32[size >> 2] = bytes.length;
  return pointer;
});
// clang-format on

// A set's table, fetched and read once.
std::shared_ptr<const os::IconvTable> LoadTable(const std::string& name) {
  static std::map<std::string, std::shared_ptr<const os::IconvTable>> loaded;
  std::shared_ptr<const os::IconvTable>& kept = loaded[name];
  if (kept) return kept;
  int size = 0;
  char* bytes = zembra_fetch_charset_table(name.c_str(), &size);
  if (bytes == nullptr) return nullptr;
  auto table = std::make_shared<os::IconvTable>();
  const bool read = table->Read(std::string_view(bytes, static_cast<std::size_t>(size)));
  std::free(bytes);
  if (read) kept = std::move(table);
  return kept;
}

os::TableIconv* Of(iconv_t cd) { return static_cast<os::TableIconv*>(cd); }

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  std::unique_ptr<os::TableIconv> cd = os::TableIconv::Open(to, from, LoadTable);
  return cd ? cd.release() : reinterpret_cast<iconv_t>(-1);
}

std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  return Of(cd)->Convert(in, inLeft, out, outLeft);
}

int iconv_close(iconv_t cd) {
  delete Of(cd);
  return 0;
}

}  // extern "C"
