// The CRC-16 of a MODBUS request frame (reflected polynomial 0xA001, initial
// value 0xFFFF, no final XOR), computed with signed 16-bit arithmetic on the
// register's two bytes held apart.
//
// Why a second CRC beside modbus::crc16Modbus, which serves everything else:
// the console's entries are 16-bit numbers, not bytes (a slave number of
// 300, a negative address), and the screen shows what these steps make of
// them, values that no CRC of bytes gives (-256 to 66047). For entries in
// 0..255 the two agree.
#pragma once

#include <cstdint>

#include "calculator/request_frame.hpp"

namespace calculator {

// The engine's working values after a computation.
struct CrcRegister {
  std::int16_t crcHigh = 255;
  std::int16_t crcLow = 255;
  std::int16_t carryBit = 0;
};

// The CRC of frame entries 1 to 6, packed byte-swapped: 256 × crcLow +
// crcHigh, so its four hexadecimal digits show the two CRC bytes in the
// order they follow the request on the line. Entries outside 0..255 go
// through the same steps on their full 16-bit values; the result
// then lies within -256..66047 for the frames the calculator can build.
// `finalRegister`, when given, receives the working values at the end.
std::int32_t frameCrc(const RequestFrameTable& requestFrame, CrcRegister* finalRegister = nullptr);

}  // namespace calculator
