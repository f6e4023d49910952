// MODBUS RTU frames of the functions the command line builds and reads
// (1 to 6, 15 and 16): their fields, the bytes they are sent as, and every
// way a captured frame can be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modbus/functions.hpp"

namespace modbus {

inline constexpr std::uint8_t kReadCoils = 1;
inline constexpr std::uint8_t kReadDiscreteInputs = 2;
inline constexpr std::uint8_t kReadHoldingRegisters = 3;
inline constexpr std::uint8_t kReadInputRegisters = 4;
inline constexpr std::uint8_t kWriteSingleCoil = 5;
inline constexpr std::uint8_t kWriteSingleRegister = 6;
inline constexpr std::uint8_t kWriteMultipleCoils = 15;
inline constexpr std::uint8_t kWriteMultipleRegisters = 16;

// The limits of the protocol: bits and words one request may read or write.
inline constexpr std::uint16_t kMaxReadBits = 2000;
inline constexpr std::uint16_t kMaxReadWords = 125;
inline constexpr std::uint16_t kMaxWriteBits = 1968;
inline constexpr std::uint16_t kMaxWriteWords = 123;
// The two values of function 5: on and off.
inline constexpr std::uint16_t kCoilOn = 0xFF00;
inline constexpr std::uint16_t kCoilOff = 0x0000;

// True for 1 to 6, 15 and 16.
bool knownFunction(std::uint8_t function);
// The function's French name ("lecture de mots"), empty for another code.
const char* functionName(std::uint8_t function);
// The meaning of an exception code, or nullptr for a code the protocol
// does not define.
const char* exceptionMeaning(std::uint8_t code);

// One reading of a frame, without its CRC. Which fields count depends on
// the kind and the function:
// - Request of 1 to 6; Reply of 5 and 6 (the echo of the request); Reply of
//   15 and 16: address and quantity (the count, or the value of 5 and 6).
// - Request of 15 and 16: address, quantity and data (the byte count is its
//   size): the bits packed low bit first, or the words high byte first.
// - Reply of 1 to 4: data only (the bits, or the words).
// - Exception: exceptionCode, and the function code without kExceptionBit.
struct Frame {
  enum class Kind { Request, Reply, Exception };
  Kind kind = Kind::Request;
  std::uint8_t slave = 0;
  std::uint8_t function = 0;
  std::uint16_t address = 0;
  std::uint16_t quantity = 0;
  std::vector<std::uint8_t> data;
  std::uint8_t exceptionCode = 0;

  bool operator==(const Frame&) const = default;
};

// The bytes of the frame as sent, its CRC not included.
std::vector<std::uint8_t> frameBytes(const Frame& frame);
// The bytes as sent followed by the CRC, low byte first.
std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> bytes);

// Every reading whose layout fits `body` (a frame without its two CRC
// bytes), requests first; none when it cannot be a frame of these
// functions. frameBytes() of each gives `body` back.
std::vector<Frame> readFrame(std::span<const std::uint8_t> body);

// Why `body` has no reading (readFrame gave none), in French.
std::string unreadableReason(std::span<const std::uint8_t> body);

// What in a reading goes beyond the protocol (a count out of its range, a
// byte count that disagrees with the count, ...), one French sentence each.
std::vector<std::string> protocolRemarks(const Frame& frame);

// The reading described field by field in French, one line each, indented
// by two blanks.
std::vector<std::string> describe(const Frame& frame);

}  // namespace modbus
