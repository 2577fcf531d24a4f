#include "os/standard_output.h"

#include <algorithm>
#include <memory>
#include <streambuf>

#include "os/std_compat.h"

namespace os {
namespace {

class StreamBuffer : public std::streambuf {
 public:
  // The buffer is left uninitialised: its pages cost nothing until written.
  explicit StreamBuffer(StandardStream stream)
      : stream_(stream), buffer_(compat::make_unique_for_overwrite<char[]>(kBufferSize)) {
    setp(buffer_.get(), buffer_.get() + size_);
  }

  // Writes out everything held. A text is put into the stream whole, so a
  // flush never cuts a character in two.
  bool Flush() { return WriteOut(pptr()); }
  void SetForms(const TextForms& forms) { forms_ = forms; }
  const std::string& reason() const { return reason_; }

 protected:
  // A full buffer goes out up to its last line end, since a long text may
  // fill it in the middle of a character, and no narrow set (UTF-8, the
  // Windows code pages) holds a line end inside one. A line longer than the
  // buffer grows it, up to a bound.
  int_type overflow(int_type c) override {
    const char* lineEnd = nullptr;
    for (const char* p = pptr(); p != pbase();)
      if (*--p == '\n') {
        lineEnd = p + 1;
        break;
      }
    if (lineEnd == nullptr && size_ < kMaxBufferSize) {
      const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
      auto larger = compat::make_unique_for_overwrite<char[]>(size_ * 2);
      std::copy(pbase(), pptr(), larger.get());
      buffer_ = std::move(larger);
      size_ *= 2;
      setp(buffer_.get(), buffer_.get() + size_);
      pbump(static_cast<int>(held));
    } else if (!WriteOut(lineEnd != nullptr ? lineEnd : pptr())) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  static constexpr std::size_t kMaxBufferSize = 1 << 24;

  // Writes what is held up to end, and keeps the rest.
  bool WriteOut(const char* end) {
    const std::string_view text(pbase(), static_cast<std::size_t>(end - pbase()));
    const bool written = reason_.empty() && (text.empty() || detail::WriteStandardStream(
                                                                 stream_, text, forms_, &reason_));
    const std::size_t rest = static_cast<std::size_t>(pptr() - end);
    std::copy(end, static_cast<const char*>(pptr()), buffer_.get());
    setp(buffer_.get(), buffer_.get() + size_);
    pbump(static_cast<int>(written ? rest : 0));  // nothing is written after a failure
    return written;
  }

  StandardStream stream_;
  TextForms forms_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = kBufferSize;
  std::string reason_;  // why a write failed
};

StreamBuffer& Buffer(StandardStream stream) {
  static StreamBuffer output(StandardStream::Output);
  static StreamBuffer error(StandardStream::Error);
  return stream == StandardStream::Output ? output : error;
}

}  // namespace

const char* StandardStreamName(int fd) {
  return fd == 0 ? "standard input" : fd == 1 ? "standard output" : "standard error";
}

std::ostream& StandardOutput() {
  static std::ostream stream(&Buffer(StandardStream::Output));
  return stream;
}

std::ostream& StandardError() {
  static std::ostream stream(&Buffer(StandardStream::Error));
  static std::ostream& unbuffered = stream << std::unitbuf;
  return unbuffered;
}

void SetTextForms(StandardStream stream, TextForms forms) {
  (stream == StandardStream::Output ? StandardOutput() : StandardError()).flush();
  Buffer(stream).SetForms(forms);
}

bool CloseStandardOutput(std::string* reason) {
  StreamBuffer& buffer = Buffer(StandardStream::Output);
  StandardOutput().flush();
  if (!buffer.Flush()) {
    *reason = buffer.reason();
    return false;
  }
  return detail::CloseStandardOutputHandle(reason);
}

}  // namespace os
