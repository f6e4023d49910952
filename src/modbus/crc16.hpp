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
// by k zero bytes, so that eight (or four, or two) bytes cost look-ups
// that do not wait on each other: only the first two bytes meet the
// register, the others are shifted out of it by the bytes after them.
// Eight at a time: splitting a capture checks a CRC or two per frame, and
// a frame of a few dozen bytes takes half the steps that four at a time do.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;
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
  const std::uint8_t* b = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; left -= 8, b += 8) {
    crc = t[7][(crc ^ b[0]) & 0xFFU] ^ t[6][(crc >> 8U) ^ b[1]] ^ t[5][b[2]] ^ t[4][b[3]] ^ t[3][b[4]] ^ t[2][b[5]] ^
          t[1][b[6]] ^ t[0][b[7]];
  }
  if (left >= 4) {
    crc = t[3][(crc ^ b[0]) & 0xFFU] ^ t[2][(crc >> 8U) ^ b[1]] ^ t[1][b[2]] ^ t[0][b[3]];
    left -= 4;
    b += 4;
  }
  if (left >= 2) {
    crc = t[1][(crc ^ b[0]) & 0xFFU] ^ t[0][(crc >> 8U) ^ b[1]];
    left -= 2;
    b += 2;
  }
  if (left == 1) crc = (crc >> 8U) ^ t[0][(crc ^ b[0]) & 0xFFU];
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
