// --frame: the request that the arguments describe, built and answered.
#pragma once

#include <span>
#include <string>

#include "cli/command_line.hpp"

namespace cli {

// Answers --frame with `arguments` (ESCLAVE FONCTION ADRESSE and the rest)
// on `io.out`, as bytes when `raw`; returns the exit status.
int runFrame(const Streams& io, std::span<const std::string> arguments, bool raw);

}  // namespace cli
