// The timing of a MODBUS serial line: the bits of a character, its time,
// and the silences that end a frame (t1.5 between characters, t3.5
// between frames, fixed above 19200 baud).
#pragma once

#include <cstddef>
#include <cstdint>

namespace modbus {

enum class Parity : std::uint8_t { Even, Odd, None };

struct LineSettings {
  std::uint32_t baud = 19200;
  Parity parity = Parity::Even;
  // 1 or 2; 0 takes the default: 1 with a parity bit, 2 without.
  unsigned stopBits = 0;
  // 8 for RTU, 7 for ASCII.
  unsigned dataBits = 8;
};

struct LineTiming {
  unsigned bitsPerCharacter = 0;  // start, data, parity, stop
  unsigned stopBits = 0;
  double characterMicros = 0;
  double t15Micros = 0;
  double t35Micros = 0;
};

// Above this rate t1.5 and t3.5 are fixed.
inline constexpr std::uint32_t kFixedTimingBaud = 19200;
inline constexpr double kFixedT15Micros = 750;
inline constexpr double kFixedT35Micros = 1750;

// `settings.baud` must not be 0.
LineTiming lineTiming(const LineSettings& settings);

}  // namespace modbus
