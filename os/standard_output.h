#pragma once
// Standard output as an output file, as gnulib's close_stdout treats it: a
// failed write is remembered with its reason, the stream then goes bad so
// that a loop that writes row after row stops at once (a closed pipe ends
// the work), and the last write and the close are checked at the end.
#include <ostream>
#include <string>

namespace os {

// The stream every command prints its product on.
std::ostream& StandardOutput();

// Flushes and closes standard output; false, with *reason, when a write or
// the close failed.
bool CloseStandardOutput(std::string* reason);

// The system's part: writes all of it to standard output, and closes it;
// false, with the system's reason, when it cannot.
namespace detail {
bool WriteStandardOutput(const char* data, std::size_t size, std::string* reason);
bool CloseStandardOutputHandle(std::string* reason);
}  // namespace detail

}  // namespace os
