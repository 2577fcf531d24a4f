#pragma once
// The bytes of a file, read at given offsets: a file on disk (read with
// pread, or ReadFile at an offset on Windows) or a copy held in memory. The
// workbook engine's container readers read through it; its size is taken
// once, when it is opened. Only a regular file is opened: a device, pipe or
// folder is refused, and the open never waits on a FIFO.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "os/file_error.h"

namespace os {

class ByteSource {
 public:
  // Throws FileError when the file cannot be opened or its size read.
  static std::shared_ptr<const ByteSource> OpenFile(const std::filesystem::path& path);
  static std::shared_ptr<const ByteSource> FromMemory(std::string bytes);
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  std::uint64_t size() const { return size_; }
  // Up to n bytes at offset (fewer only at the end); throws FileError when
  // the system fails to read.
  std::size_t ReadAt(std::uint64_t offset, std::size_t n, void* out) const;
  // Exactly n bytes at offset; false when the source ends first.
  bool ReadExactAt(std::uint64_t offset, std::size_t n, void* out) const;

 private:
  ByteSource(std::intptr_t file, std::uint64_t size, std::string bytes)
      : file_(file), size_(size), bytes_(std::move(bytes)) {}
  // The system's part, one file per system: the open file's size, n bytes
  // at offset into out (fewer only at its end), closing it.
  static std::shared_ptr<const ByteSource> OpenSystemFile(const std::filesystem::path& path);
  std::size_t ReadFileAt(std::uint64_t offset, std::size_t n, void* out) const;
  void CloseFile();

  std::intptr_t file_;  // -1 for bytes in memory
  std::uint64_t size_;
  std::string bytes_;
};

// A small file's bytes (a TP file): the whole file, or nothing when it holds
// more than limit bytes. Throws FileError as OpenFile does.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace os
