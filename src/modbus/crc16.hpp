// The CRC-16/MODBUS of any byte string: reflected polynomial 0xA001,
// initial value 0xFFFF, no final XOR. Sent low byte first after the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace modbus {

namespace detail {
// kCrcTables[0][x]: the register after eight bit steps from the low byte x,
// so that one byte costs one look-up. kCrcTables[k][x]: the same followed
// by k zero bytes, so that four (or two) bytes cost look-ups that do not
// wait on each other.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 4>;
constexpr CrcTables makeCrcTables() {
  CrcTables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U;
    tables[0][byte] = static_cast<std::uint16_t>(crc);
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const unsigned before = tables[k - 1][byte];
      tables[k][byte] = static_cast<std::uint16_t>((before >> 8U) ^ tables[0][before & 0xFFU]);
    }
  }
  return tables;
}
inline constexpr CrcTables kCrcTables = makeCrcTables();
}  // namespace detail

// The register after `bytes`, from the register `crc` that the bytes
// before them left: a frame's CRC can be carried on from a shorter
// reading of its length instead of started again. Inline: the command line
// computes one per input line.
inline unsigned crc16Continue(unsigned crc, std::span<const std::uint8_t> bytes) {
  const auto& t = detail::kCrcTables;
  std::size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) {
    crc = t[3][(crc ^ bytes[i]) & 0xFFU] ^ t[2][(crc >> 8U) ^ bytes[i + 1]] ^ t[1][bytes[i + 2]] ^ t[0][bytes[i + 3]];
  }
  if (i + 2 <= bytes.size()) {
    crc = t[1][(crc ^ bytes[i]) & 0xFFU] ^ t[0][(crc >> 8U) ^ bytes[i + 1]];
    i += 2;
  }
  if (i < bytes.size()) crc = (crc >> 8U) ^ t[0][(crc ^ bytes[i]) & 0xFFU];
  return crc;
}

inline constexpr unsigned kCrcStart = 0xFFFFU;

inline std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint16_t>(crc16Continue(kCrcStart, bytes));
}

// The two bytes that follow a frame on the line: low byte, then high byte.
inline std::uint8_t crcLowByte(std::uint16_t crc) { return static_cast<std::uint8_t>(crc & 0xFFU); }
inline std::uint8_t crcHighByte(std::uint16_t crc) { return static_cast<std::uint8_t>(crc >> 8U); }

}  // namespace modbus
