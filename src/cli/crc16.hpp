// The CRC-16/MODBUS of any byte string: reflected polynomial 0xA001,
// initial value 0xFFFF, no final XOR. Sent low byte first after the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cli {

namespace detail {
// The register after eight bit steps from each possible low byte, so that
// one byte costs one table look-up.
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U;
    table[byte] = static_cast<std::uint16_t>(crc);
  }
  return table;
}
inline constexpr std::array<std::uint16_t, 256> kCrcTable = makeCrcTable();
}  // namespace detail

// Inline: the command line computes one per input line.
inline std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes) {
  unsigned crc = 0xFFFFU;
  for (const std::uint8_t byte : bytes) crc = (crc >> 8U) ^ detail::kCrcTable[(crc ^ byte) & 0xFFU];
  return static_cast<std::uint16_t>(crc);
}

// The two bytes that follow a frame on the line: low byte, then high byte.
inline std::uint8_t crcLowByte(std::uint16_t crc) { return static_cast<std::uint8_t>(crc & 0xFFU); }
inline std::uint8_t crcHighByte(std::uint16_t crc) { return static_cast<std::uint8_t>(crc >> 8U); }

}  // namespace cli
