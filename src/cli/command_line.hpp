// The command line: the eight-byte read request of four numbers, the CRC
// of any frame, the check of a captured frame, the usage and the version.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cli {

// Exit statuses of the command line.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusCheckFailed = 1;
inline constexpr int kStatusBadInput = 2;
inline constexpr int kStatusWriteFailed = 3;

// The longest line taken from standard input, in bytes without its line
// end: a MODBUS frame of 256 bytes written with separators fits many
// times over.
inline constexpr std::size_t kMaxLineLength = 4096;

// The descriptors the command line reads and writes: standard input,
// output and error unless a test or a fuzz target gives others.
struct Streams {
  int in = 0;
  int out = 1;
  int err = 2;
};

// Runs the command line on its arguments (those after the program's name,
// at least one), reading `io.in`, answering on `io.out` and writing its
// messages on `io.err`. Returns the exit status.
int runCommandLine(std::span<const std::string_view> arguments, const Streams& io = {});

// The usage text of --help and the text of --version.
std::string helpText();
std::string versionText();

// The line that follows the console's stop report once the terminal is
// back: which field held a value that does not fit, what it takes, and
// what --frame takes. Empty when the report names no known step.
std::string stopReportHint(std::string_view report);

}  // namespace cli
