#include "workbook/utf16_guard.h"

#include <cstring>
#include <utility>

namespace workbook {

void Utf16Guard::Detect(const char* bytes, std::size_t size) {
  if (size < 2) return;
  // As expat tells it: a byte order mark, else a first byte 0 is UTF-16BE
  // and a second byte 0 UTF-16LE.
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  if ((b0 == 0xFF && b1 == 0xFE) || (b0 != 0 && b1 == 0)) order_ = Order::Little;
  if ((b0 == 0xFE && b1 == 0xFF) || b0 == 0) order_ = Order::Big;
}

std::size_t Utf16Guard::TakeHeld(char* into) {
  std::memcpy(into, held_, heldSize_);
  return std::exchange(heldSize_, 0);
}

std::size_t Utf16Guard::Check(char* bytes, std::size_t size, bool final) {
  if (!active()) return size;
  const bool little = order_ == Order::Little;
  const auto unit = [&](std::size_t at) {
    const auto lo = static_cast<unsigned char>(bytes[at + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[at + (little ? 1 : 0)]);
    return static_cast<unsigned>(hi << 8 | lo);
  };
  const auto refuse = [&](std::size_t at) { bytes[at] = bytes[at + 1] = '\xFF'; };
  std::size_t at = 0;
  while (at + 2 <= size) {
    const unsigned u = unit(at);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (at + 4 > size) {
        if (!final) break;  // its partner may come with the next chunk
        refuse(at);
      } else if (const unsigned v = unit(at + 2); v >= 0xDC00 && v <= 0xDFFF) {
        at += 4;
        continue;
      } else {
        refuse(at);
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      refuse(at);
    }
    at += 2;
  }
  if (final) return size;
  heldSize_ = size - at;  // at most a high surrogate and one byte more
  std::memcpy(held_, bytes + at, heldSize_);
  return at;
}

}  // namespace workbook
