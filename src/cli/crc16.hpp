// The CRC-16/MODBUS of any byte string: reflected polynomial 0xA001,
// initial value 0xFFFF, no final XOR. Sent low byte first after the bytes.
#pragma once

#include <cstdint>
#include <span>

namespace cli {

std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes);

// The two bytes that follow a frame on the line: low byte, then high byte.
inline std::uint8_t crcLowByte(std::uint16_t crc) { return static_cast<std::uint8_t>(crc & 0xFFU); }
inline std::uint8_t crcHighByte(std::uint16_t crc) { return static_cast<std::uint8_t>(crc >> 8U); }

}  // namespace cli
