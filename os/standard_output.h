#pragma once
// Standard output and standard error as output files, as gnulib's
// close_stdout treats them: a failed write is remembered with its reason,
// the stream then goes bad so that a loop that writes row after row stops at
// once (a closed pipe ends the work), and the last write and the close are
// checked at the end.
//
// The program's texts are narrow. On Windows a console shows UTF-16, so a
// text bound for a console is widened and written as such (no letter of a
// path turns into '?'), and a text bound for a file or a pipe goes as bytes;
// the conversions are the caller's (TextForms). Elsewhere bytes go as they
// are.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace os {

enum class StandardStream { Output, Error };

// First thing in main: each of standard input, output and error that is
// closed is opened on the null device, as gnulib's stdopen does, so that no
// file the program opens takes its number (and a message never lands in a
// file). What is written to a stream that was closed stays an error: "standard
// output is closed".
void GuardStandardStreams();
// Whether descriptor fd (0, 1 or 2) was closed when the program started.
bool WasClosedAtStart(int fd);
// "standard output", for messages.
const char* StandardStreamName(int fd);

// What a stream's text becomes: for a console, and for a file or a pipe
// (nullptr: the bytes as they are).
struct TextForms {
  std::u16string (*forConsole)(std::string_view text) = nullptr;
  std::string (*forFile)(std::string_view text) = nullptr;
};

// The stream every command prints its product on.
std::ostream& StandardOutput();
// The stream of messages; written at once, as std::cerr is.
std::ostream& StandardError();

// How the stream's text is to be converted from here on; without it, bytes
// go as they are everywhere.
void SetTextForms(StandardStream stream, TextForms forms);

// Flushes and closes standard output; false, with *reason, when a write or
// the close failed.
bool CloseStandardOutput(std::string* reason);

// What a closed pipe on standard output does to the program, for --help.
extern const char* const kClosedPipeForHelp;

namespace detail {
// The system's part: writes all of a text to the stream, converted as forms
// say where the system needs it; false, with the system's reason, when it
// cannot.
bool WriteStandardStream(StandardStream stream, std::string_view text, const TextForms& forms,
                         std::string* reason);
bool CloseStandardOutputHandle(std::string* reason);
}  // namespace detail

}  // namespace os
