// --timing: the timing of a serial line, and of a frame on it.
#pragma once

#include <span>
#include <string>

#include "cli/command_line.hpp"
#include "modbus/line_timing.hpp"

namespace cli {

// Prints the bits of a character, its time, t1.5 and t3.5, and the time of
// the frame that `operands` give (bytes, or an ASCII frame's characters)
// when there is one; returns the exit status.
int runTiming(const Streams& io, modbus::LineSettings line, std::span<const std::string> operands);

}  // namespace cli
