// make-iconv-tables FOLDER: writes the browser build's character set
// tables (os/iconv_table_names.cpp lists them), one file a set, made from
// this machine's iconv, and their list (list.txt, a file a line), which the
// page's service worker keeps for use offline.
#include <cstdio>
#include <fstream>
#include <string>

#include "os/iconv_table_builder.h"
#include "os/iconv_table_names.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-iconv-tables FOLDER\n");
    return 2;
  }
  std::string list;
  for (const char* name : os::TableNames()) {
    const auto table = os::BuildIconvTable(name);
    if (!table) {
      std::fprintf(stderr, "make-iconv-tables: this system's iconv does not know %s\n", name);
      return 1;
    }
    const std::string path = std::string(argv[1]) + "/" + name + ".tbl";
    const std::string bytes = table->Bytes();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) {
      std::fprintf(stderr, "make-iconv-tables: cannot write %s\n", path.c_str());
      return 1;
    }
    list += std::string(name) + ".tbl\n";
  }
  std::ofstream file(std::string(argv[1]) + "/list.txt", std::ios::trunc);
  if (!file.write(list.data(), static_cast<std::streamsize>(list.size())) || !file.flush()) {
    std::fprintf(stderr, "make-iconv-tables: cannot write %s/list.txt\n", argv[1]);
    return 1;
  }
  return 0;
}
