// An independent CRC-16/MODBUS for the tests: bit by bit, as the published
// model gives it (poly 0x8005 reflected, init 0xFFFF, refin/refout, no
// final XOR; check value 0x4B37 for "123456789").
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

inline std::uint16_t referenceCrc16Modbus(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      // Reflected input: the byte's bits enter from the lowest.
      const bool in = ((byte >> bit) & 1U) != 0;
      const bool out = (crc & 1U) != 0;
      crc = static_cast<std::uint16_t>(crc >> 1U);
      if (in != out) crc = static_cast<std::uint16_t>(crc ^ 0xA001U);
    }
  }
  return crc;
}

// The frame with its two CRC bytes, low byte first, as upper-case pairs
// separated by blanks.
inline std::string referenceAnswer(std::vector<std::uint8_t> frame) {
  const std::uint16_t crc = referenceCrc16Modbus(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8U));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : frame) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4U];
    text += kDigits[byte & 15U];
  }
  return text;
}

inline std::vector<std::uint8_t> randomBytes(std::mt19937& random, std::size_t count) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(random));
  return bytes;
}

}  // namespace testsupport
