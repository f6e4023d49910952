#include "calculator/crc_engine.hpp"

namespace calculator {
namespace {

// 16-bit operations. Each result fits in 16 bits for 16-bit operands, so the
// narrowing casts are exact; C++ integer division truncates toward zero.
constexpr std::int16_t Xor(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a ^ b); }
constexpr std::int16_t And(std::int16_t a, std::int16_t b) { return static_cast<std::int16_t>(a & b); }
constexpr std::int16_t Half(std::int16_t a) { return static_cast<std::int16_t>(a / 2); }
// a ÷ 2 lies within -16384..16383 and carry × 128 is 0 or 128: no overflow.
constexpr std::int16_t HalfPlusCarry(std::int16_t a, std::int16_t carry) {
  return static_cast<std::int16_t>(a / 2 + 128 * carry);
}

}  // namespace

std::int32_t ComputeFrameCrc(const RequestFrameTable& RequestFrame, CrcRegister* finalRegister) {
  CrcRegister r;
  r.CrcHigh = 255;
  r.CrcLow = 255;
  for (std::int16_t element = 1; element <= 6; ++element) {
    r.CrcLow = Xor(RequestFrame.at(element), r.CrcLow);
    for (std::int16_t bit = 0; bit <= 7; ++bit) {
      const bool lowBitSet = And(r.CrcLow, 1) == 1;
      r.CarryBit = And(r.CrcHigh, 1);
      r.CrcHigh = Half(r.CrcHigh);
      r.CrcLow = HalfPlusCarry(r.CrcLow, r.CarryBit);
      if (lowBitSet) {
        r.CrcHigh = Xor(160, r.CrcHigh);
        r.CrcLow = Xor(1, r.CrcLow);
      }
    }
  }
  if (finalRegister != nullptr) *finalRegister = r;
  const std::int32_t CrcValue = std::int32_t{r.CrcLow};
  return 256 * CrcValue + r.CrcHigh;
}

}  // namespace calculator
