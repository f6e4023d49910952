// --split: a captured stream (files or standard input) cut into frames,
// one a line.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "modbus/functions.hpp"
#include "modbus/line_timing.hpp"

namespace cli {

struct SplitOptions {
  std::vector<std::string> files;  // none: standard input
  bool binary = false;             // raw bytes, not text
  bool decode = false;             // each frame read field by field
  modbus::Framing framing = modbus::Framing::Rtu;
  modbus::LineSettings serial;  // for t1.5 and t3.5 of the capture's times
};

// The full reading of a frame (its body: slave and PDU) in the readings
// that fit, one line each.
using FrameReading =
    std::function<std::vector<std::string>(std::span<const std::uint8_t> body, bool asRequest, bool asReply)>;

// Splits each input in turn; returns 0 when every byte belongs to a
// correct frame, 1 when noise or a wrong check was found, 2 when an input
// cannot be read, 3 when the output cannot be written.
int runSplit(const Streams& io, const SplitOptions& options, const FrameReading& reading);

}  // namespace cli
