// Runs the tool with plain pipes as standard input, output and error, the
// way it runs inside a shell pipeline.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "e2e/process.hpp"

namespace e2e {

struct PlainRun {
  std::string out;  // all the tool wrote on standard output
  std::string err;  // all it wrote on standard error
  ExitStatus status;

  // The lines of `out`, without their line ends.
  std::vector<std::string> lines() const;
};

// Feeds `input` to the tool's standard input, closes it, and collects what
// the tool writes until it ends. A tool still running after `timeout` is
// killed and the test fails.
PlainRun runPlain(std::string_view input, const EnvChanges& env = {}, Duration timeout = kDefaultTimeout);

// The same with command-line arguments after the program's name.
PlainRun runPlainWithArguments(std::vector<std::string> arguments, std::string_view input, const EnvChanges& env = {},
                               Duration timeout = kDefaultTimeout);

}  // namespace e2e
