// The command line: the requests of functions 1 to 6, 15 and 16, the CRC of
// any frame, the check and the reading of a captured frame, the usage and
// the version.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "streams/exit_status.hpp"

namespace cli {

// Exit statuses of the command line.
using streams::kStatusBadInput;
using streams::kStatusCheckFailed;
using streams::kStatusOk;
using streams::kStatusWriteFailed;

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

}  // namespace cli
