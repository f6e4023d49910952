#include "calculator/crc_engine.hpp"

namespace calculator {
namespace {

// 16-bit operations. Each result fits in 16 bits for 16-bit operands, so the
// narrowing casts are exact; C++ integer division truncates toward zero.
constexpr std::int16_t xor16(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a ^ b); }
constexpr std::int16_t and16(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a & b); }
constexpr std::int16_t half16(std::int16_t a) { return static_cast<std::int16_t>(a / 2); }
// a ÷ 2 lies within -16384..16383 and carry × 128 is 0 or 128: no overflow.
constexpr std::int16_t halfPlusCarry16(std::int16_t a, std::int16_t carry) {
  return static_cast<std::int16_t>(a / 2 + 128 * carry);
}

}  // namespace

std::int32_t frameCrc(const RequestFrameTable& requestFrame, CrcRegister* finalRegister) {
  CrcRegister r;
  r.crcHigh = 255;
  r.crcLow = 255;
  for (std::int16_t element = 1; element <= 6; ++element) {
    r.crcLow = xor16(requestFrame.at(element), r.crcLow);
    for (std::int16_t bit = 0; bit <= 7; ++bit) {
      const bool lowBitSet = and16(r.crcLow, 1) == 1;
      r.carryBit = and16(r.crcHigh, 1);
      r.crcHigh = half16(r.crcHigh);
      r.crcLow = halfPlusCarry16(r.crcLow, r.carryBit);
      if (lowBitSet) {
        r.crcHigh = xor16(160, r.crcHigh);
        r.crcLow = xor16(1, r.crcLow);
      }
    }
  }
  if (finalRegister != nullptr) *finalRegister = r;
  const std::int32_t crcValue = std::int32_t{r.crcLow};
  return 256 * crcValue + r.crcHigh;
}

}  // namespace calculator
