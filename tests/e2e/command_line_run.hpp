// Runs the tool with arguments and plain pipes, the way a script calls its
// command line, with a choice of where standard output goes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "e2e/process.hpp"

namespace e2e {

enum class StdoutTo {
  Pipe,        // read back into CommandRun::out
  DevFull,     // every write fails with ENOSPC
  ClosedPipe,  // a pipe whose reader has gone: EPIPE, and SIGPIPE
};

struct CommandRun {
  std::string out;
  std::string err;
  ExitStatus status;

  // The lines of `out` and `err`, without their line ends.
  std::vector<std::string> outLines() const;
  std::vector<std::string> errLines() const;
};

// Starts the tool with `arguments`, feeds it `input` on standard input,
// closes it, and collects what it writes until it ends. A tool still
// running after `timeout` is killed and the test fails.
CommandRun runCommand(const std::vector<std::string>& arguments, std::string_view input = {},
                      StdoutTo stdoutTo = StdoutTo::Pipe, Duration timeout = kDefaultTimeout);

// Splits text into lines without their line ends.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace e2e
