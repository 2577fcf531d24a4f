#pragma once
// iconv over the Unicode forms and character set tables (os/iconv_table.h),
// for the browser build, whose C library lacks most code pages. It acts as
// the C library's iconv does: it stops at a sequence that does not convert
// (EILSEQ), one the input ends inside (EINVAL), or when the output is full
// (E2BIG), with the pointers after what it converted. Like the C library's
// CP1255 and CP1258 it holds a letter back until it knows whether a mark
// follows, and writes it when the text ends (iconv with no input).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "os/iconv_table.h"
#include "os/iconv_table_names.h"

namespace os {

class TableIconv {
 public:
  // A table by its name; null when it cannot be had.
  using Loader = std::function<std::shared_ptr<const IconvTable>(const std::string& table)>;

  // Null, with errno EINVAL, when either set is unknown or its table cannot
  // be loaded.
  static std::unique_ptr<TableIconv> Open(const char* to, const char* from, const Loader& load);

  std::size_t Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft);

 private:
  struct Side {
    UnicodeForm form = UnicodeForm::None;
    std::shared_ptr<const IconvTable> table;
  };
  static std::optional<Side> SideOf(const char* charset, const Loader& load);
  // Writes a code point in the target set; false, with errno, when it cannot.
  bool Write(std::uint32_t codePoint, char** out, std::size_t* outLeft) const;

  Side from_, to_;
  std::uint32_t held_ = IconvTable::kNone;  // a letter a mark may still join
};

}  // namespace os
