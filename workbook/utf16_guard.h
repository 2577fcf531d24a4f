#pragma once
// Expat reads a UTF-16 high surrogate and whatever unit follows it as one
// character, so a lone surrogate swallows the next character ("#S" D800
// "at" reads as "#S\U00010061t"). The guard goes over the bytes before
// expat gets them: an unpaired surrogate becomes U+FFFF, which is no XML
// character, so expat refuses it where it stands. A surrogate or a byte cut
// off at the end of a chunk waits for the next one.
#include <cstddef>

namespace workbook {

class Utf16Guard {
 public:
  // From the first bytes of a document: a UTF-16 byte order mark, or a zero
  // byte among the first two (what expat takes as UTF-16).
  void Detect(const char* bytes, std::size_t size);
  bool active() const { return order_ != Order::None; }

  // The bytes held back from the last chunk, to go first into the next.
  std::size_t TakeHeld(char* into);
  // Checks bytes[0, size); returns how many are ready for expat, holding
  // back the rest unless final.
  std::size_t Check(char* bytes, std::size_t size, bool final);

 private:
  enum class Order { None, Little, Big };
  Order order_ = Order::None;
  char held_[3] = {};
  std::size_t heldSize_ = 0;
};

}  // namespace workbook
