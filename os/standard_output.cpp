#include "os/standard_output.h"

#include <streambuf>

namespace os {
namespace {

class OutputBuffer : public std::streambuf {
 public:
  OutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

  bool Flush() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof buffer_);
    if (!reason_.empty()) return false;
    return size == 0 || detail::WriteStandardOutput(buffer_, size, &reason_);
  }
  const std::string& reason() const { return reason_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  char buffer_[1 << 16];
  std::string reason_;  // why a write failed; nothing is written after it
};

OutputBuffer& Buffer() {
  static OutputBuffer buffer;
  return buffer;
}

}  // namespace

std::ostream& StandardOutput() {
  static std::ostream stream(&Buffer());
  return stream;
}

bool CloseStandardOutput(std::string* reason) {
  OutputBuffer& buffer = Buffer();
  StandardOutput().flush();
  if (!buffer.Flush()) {
    *reason = buffer.reason();
    return false;
  }
  return detail::CloseStandardOutputHandle(reason);
}

}  // namespace os
