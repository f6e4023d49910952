// --crc, --check and --decode: the answer to each frame, for frames given
// as arguments and for the lines of standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "cli/answers.hpp"
#include "cli/command_line.hpp"
#include "streams/streams.hpp"

namespace cli {

// Why a frame cannot be answered, or empty when it can.
std::string frameFault(Mode mode, std::size_t size);

// Answers one frame of `size` bytes held in `bytes`, which has room for
// two more; returns its status (0, 1 for a wrong CRC, 2 for no frame).
int answer(Mode mode, bool raw, std::uint8_t* bytes, std::size_t size, OutputBuffer& out);

// Answers the frame that the arguments give as bytes.
int runOnArguments(const Streams& io, Mode mode, bool raw, std::span<const std::string> arguments);

// One frame per line of standard input, one answer per frame.
int runOnInput(const Streams& io, Mode mode, bool raw);

}  // namespace cli
