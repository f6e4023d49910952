// --decode: a captured frame read back field by field.
#pragma once

#include <cstdint>
#include <span>

#include "cli/answers.hpp"

namespace cli {

// The reading of a captured frame, field by field; its status: 0 for a
// right CRC, 1 for a wrong one, 2 for bytes that cannot be a frame.
int decodeAnswer(std::span<const std::uint8_t> frame, OutputBuffer& out);

}  // namespace cli
