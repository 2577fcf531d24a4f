/*
 * Builds byte sources from a file or from memory and serves reads from the held string or the
 * system file. Every read is cut to the size taken when the source was made.
 */
#include "os/byte_source.h"

#include <algorithm>
#include <cstring>

namespace os {

std::shared_ptr<const ByteSource> ByteSource::OpenFile(const std::filesystem::path& path) {
  return OpenSystemFile(path);
}

std::shared_ptr<const ByteSource> ByteSource::FromMemory(std::string bytes) {
  const std::uint64_t size = bytes.size();
  // A file_ of -1 marks the memory form, so the destructor closes nothing.
  return std::shared_ptr<const ByteSource>(new ByteSource(-1, size, std::move(bytes)));
}

ByteSource::~ByteSource() {
  if (file_ != -1) CloseFile();
}

std::size_t ByteSource::ReadAt(std::uint64_t offset, std::size_t n, void* out) const {
  if (offset >= size_ || n == 0) return 0;
  if (file_ == -1) {
    // The read is cut to the bytes left; for example, size 10, offset 7 and n 8 give 3 bytes.
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    std::memcpy(out, bytes_.data() + offset, piece);
    return piece;
  }
  return ReadFileAt(offset, static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset)),
                    out);
}

bool ByteSource::ReadExactAt(std::uint64_t offset, std::size_t n, void* out) const {
  // Writing size_ - offset rather than offset + n keeps a huge n from wrapping past the bounds
  // check.
  return offset <= size_ && n <= size_ - offset && ReadAt(offset, n, out) == n;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  const auto source = ByteSource::OpenFile(path);
  if (source->size() > limit) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(source->size()), '\0');
  // Resizing to the count read keeps the string right when the file shrank after it was opened.
  bytes.resize(source->ReadAt(0, bytes.size(), bytes.data()));
  return bytes;
}

}  // namespace os
