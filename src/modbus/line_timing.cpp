/*
 * Works out the length of a character and the frame silences from the line's settings.
 */
#include "modbus/line_timing.hpp"

namespace modbus {

// At 19200 baud with even parity: 1 + 8 + 1 + 1 = 11 bits, about 573 µs a character, t3.5 about
// 2005 µs.
LineTiming lineTiming(const LineSettings& settings) {
  LineTiming timing;
  timing.stopBits = settings.stopBits != 0 ? settings.stopBits : settings.parity == Parity::None ? 2 : 1;
  timing.bitsPerCharacter = 1 + settings.dataBits + (settings.parity == Parity::None ? 0 : 1) + timing.stopBits;
  timing.characterMicros = 1e6 * timing.bitsPerCharacter / settings.baud;
  if (settings.baud > kFixedTimingBaud) {
    timing.t15Micros = kFixedT15Micros;
    timing.t35Micros = kFixedT35Micros;
  } else {
    timing.t15Micros = 1.5 * timing.characterMicros;
    timing.t35Micros = 3.5 * timing.characterMicros;
  }
  return timing;
}

}  // namespace modbus
