#include <windows.h>
// windows.h first
#include <errno.h>
#include <io.h>

#include <algorithm>
#include <cstring>

#include "os/file_error.h"
#include "os/standard_output.h"

namespace os {
namespace {
bool closedAtStart[3] = {};
}  // namespace

// A program started without a stream has no handle for it; the C runtime's
// descriptor is then not open, and no file of ours can take its number
// (Windows hands out handles, not the lowest free number).
void GuardStandardStreams() {
  const DWORD streams[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd < 3; ++fd) {
    const HANDLE handle = GetStdHandle(streams[fd]);
    closedAtStart[fd] = handle == INVALID_HANDLE_VALUE || handle == nullptr;
  }
}

bool WasClosedAtStart(int fd) { return fd >= 0 && fd < 3 && closedAtStart[fd]; }

const char* const kClosedPipeForHelp =
    "A closed pipe on standard output is status 3 with the reason.";

}  // namespace os

namespace os::detail {
namespace {

// A console shows UTF-16: the text widened, with CR LF line ends as a
// console program writes them, and control characters (which a console
// acts on) shown as U+FFFD.
bool ShowOnConsole(HANDLE console, std::u16string_view wide, std::string* reason) {
  std::wstring shown;
  shown.reserve(wide.size() + wide.size() / 32);
  for (const char16_t c : wide) {
    if (c == u'\n') {
      shown += L"\r\n";
    } else if ((c < 0x20 && c != u'\t' && c != u'\r') || (c >= 0x7F && c < 0xA0)) {
      shown += L'\uFFFD';
    } else {
      shown += static_cast<wchar_t>(c);
    }
  }
  std::size_t at = 0;
  while (at < shown.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(shown.size() - at, 8192));
    DWORD written = 0;
    if (!WriteConsoleW(console, shown.data() + at, chunk, &written, nullptr) || written == 0) {
      *reason = LastSystemReason();
      return false;
    }
    at += written;
  }
  return true;
}

// A file or a pipe takes bytes, through the C runtime's descriptor, whose
// text mode ends lines with CR LF.
bool WriteBytes(int fd, std::string_view bytes, std::string* reason) {
  while (!bytes.empty()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int n = _write(fd, bytes.data(), chunk);
    if (n < 0) {
      *reason = std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteStandardStream(StandardStream stream, std::string_view text, const TextForms& forms,
                         std::string* reason) {
  const int fd = stream == StandardStream::Output ? 1 : 2;
  if (WasClosedAtStart(fd)) {
    *reason = std::string(StandardStreamName(fd)) + " is closed";
    return false;
  }
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (forms.forConsole != nullptr && handle != INVALID_HANDLE_VALUE &&
      GetConsoleMode(handle, &mode)) {
    return ShowOnConsole(handle, forms.forConsole(text), reason);
  }
  if (forms.forFile != nullptr) return WriteBytes(fd, forms.forFile(text), reason);
  return WriteBytes(fd, text, reason);
}

bool CloseStandardOutputHandle(std::string* reason) {
  if (_close(1) == 0 || errno == EBADF) return true;
  *reason = std::strerror(errno);
  return false;
}

}  // namespace os::detail
