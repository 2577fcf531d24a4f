#include "os/table_iconv.h"

#include <cerrno>
#include <cstring>

namespace os {
namespace {

constexpr std::uint32_t kNone = IconvTable::kNone;

bool IsSurrogate(std::uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// One character of a Unicode form: its code point and length; length 0
// when the input ends inside it, kNone as the code point when it is not one.
IconvTable::Decoded DecodeUnicode(UnicodeForm form, const unsigned char* in, std::size_t left) {
  switch (form) {
    case UnicodeForm::Utf8: {
      // As the C library reads it: the lead byte tells the length; a text
      // that ends inside a sequence whose bytes so far fit is incomplete;
      // overlong forms, surrogates and values past U+10FFFF are not.
      const unsigned char lead = in[0];
      if (lead < 0x80) return {lead, 1};
      // Its old five- and six-byte forms too, which it then refuses whole.
      if (lead < 0xC2 || lead > 0xFD) return {kNone, 1};
      const std::size_t length = lead < 0xE0   ? 2
                                 : lead < 0xF0 ? 3
                                 : lead < 0xF8 ? 4
                                 : lead < 0xFC ? 5
                                               : 6;
      std::uint32_t cp = lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        if (k >= left) return {kNone, 0};
        if ((in[k] & 0xC0) != 0x80) return {kNone, 1};
        cp = cp << 6 | (in[k] & 0x3F);
      }
      constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
      if (cp < kLeast[length] || IsSurrogate(cp) || cp > 0x10FFFF) return {kNone, 1};
      return {cp, length};
    }
    case UnicodeForm::Utf16Le:
    case UnicodeForm::Utf16Be: {
      const bool le = form == UnicodeForm::Utf16Le;
      const auto unit = [&](std::size_t at) -> std::uint32_t {
        return le ? in[at] | in[at + 1] << 8 : in[at] << 8 | in[at + 1];
      };
      if (left < 2) return {kNone, 0};
      const std::uint32_t first = unit(0);
      if (first >= 0xDC00 && first <= 0xDFFF) return {kNone, 2};
      if (first < 0xD800 || first > 0xDBFF) return {first, 2};
      if (left < 4) return {kNone, 0};
      const std::uint32_t second = unit(2);
      if (second < 0xDC00 || second > 0xDFFF) return {kNone, 2};
      return {0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), 4};
    }
    case UnicodeForm::Utf32Le: {
      if (left < 4) return {kNone, 0};
      const std::uint32_t cp = in[0] | in[1] << 8 | in[2] << 16 | std::uint32_t{in[3]} << 24;
      return {cp > 0x10FFFF || IsSurrogate(cp) ? kNone : cp, 4};
    }
    case UnicodeForm::None:
      break;
  }
  return {kNone, 1};
}

// Writes a code point in a Unicode form; its length, or 0 when the form
// cannot hold it (a surrogate).
std::size_t EncodeUnicode(UnicodeForm form, std::uint32_t cp, unsigned char* out) {
  if (IsSurrogate(cp) || cp > 0x10FFFF) return 0;
  switch (form) {
    case UnicodeForm::Utf8:
      if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
      }
      if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
      }
      if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
      }
      out[0] = static_cast<unsigned char>(0xF0 | cp >> 18);
      out[1] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
      out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      return 4;
    case UnicodeForm::Utf16Le:
    case UnicodeForm::Utf16Be: {
      const bool le = form == UnicodeForm::Utf16Le;
      const auto put = [&](std::uint32_t unit, unsigned char* at) {
        at[le ? 0 : 1] = static_cast<unsigned char>(unit & 0xFF);
        at[le ? 1 : 0] = static_cast<unsigned char>(unit >> 8);
      };
      if (cp < 0x10000) {
        put(cp, out);
        return 2;
      }
      put(0xD800 + ((cp - 0x10000) >> 10), out);
      put(0xDC00 + ((cp - 0x10000) & 0x3FF), out + 2);
      return 4;
    }
    case UnicodeForm::Utf32Le:
      for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(cp >> (8 * k) & 0xFF);
      return 4;
    case UnicodeForm::None:
      break;
  }
  return 0;
}

}  // namespace

std::optional<TableIconv::Side> TableIconv::SideOf(const char* charset, const Loader& load) {
  Side side;
  side.form = UnicodeFormOf(charset);
  if (side.form != UnicodeForm::None) return side;
  const std::string name = TableNameOf(charset);
  if (name.empty()) return std::nullopt;
  side.table = load(name);
  if (!side.table) return std::nullopt;
  return side;
}

std::unique_ptr<TableIconv> TableIconv::Open(const char* to, const char* from, const Loader& load) {
  std::optional<Side> toSide = SideOf(to, load), fromSide = SideOf(from, load);
  if (!toSide || !fromSide) {
    errno = EINVAL;
    return nullptr;
  }
  auto cd = std::unique_ptr<TableIconv>(new TableIconv);
  cd->to_ = std::move(*toSide);
  cd->from_ = std::move(*fromSide);
  return cd;
}

bool TableIconv::Write(std::uint32_t codePoint, char** out, std::size_t* outLeft) const {
  unsigned char written[4];
  const std::size_t length = to_.table ? to_.table->Encode(codePoint, written)
                                       : EncodeUnicode(to_.form, codePoint, written);
  if (length == 0 || length > *outLeft) {
    errno = length == 0 ? EILSEQ : E2BIG;
    return false;
  }
  std::memcpy(*out, written, length);
  *out += length;
  *outLeft -= length;
  return true;
}

std::size_t TableIconv::Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  constexpr auto kFailed = static_cast<std::size_t>(-1);
  if (in == nullptr || *in == nullptr) {
    // The end of a text: the letter held back is written; or a fresh start.
    if (held_ != kNone && out != nullptr && *out != nullptr && !Write(held_, out, outLeft))
      return kFailed;
    held_ = kNone;
    return 0;
  }
  const IconvTable* composing = from_.table ? from_.table.get() : nullptr;
  while (*inLeft > 0) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(*in);
    IconvTable::Decoded c =
        composing ? composing->Decode(bytes, *inLeft) : DecodeUnicode(from_.form, bytes, *inLeft);
    if (c.length == 0) {
      errno = EINVAL;
      return kFailed;
    }
    if (c.codePoint == kNone) {
      errno = EILSEQ;
      return kFailed;
    }
    // The held letter stays held until what it became is written or held
    // again: a full output leaves everything to be done again.
    std::uint32_t cp = c.codePoint;
    if (held_ != kNone) {
      const std::uint32_t joined = composing->Compose(held_, cp);
      if (joined != kNone) {
        cp = joined;
      } else {
        if (!Write(held_, out, outLeft)) return kFailed;
        held_ = kNone;
      }
    }
    if (composing != nullptr && composing->HoldsBack(cp)) {
      held_ = cp;
    } else {
      if (!Write(cp, out, outLeft)) return kFailed;
      held_ = kNone;
    }
    *in += c.length;
    *inLeft -= c.length;
  }
  return 0;
}

}  // namespace os
