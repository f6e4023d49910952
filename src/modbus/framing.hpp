// The three framings of a MODBUS frame (slave and PDU, the "body"): RTU
// with its CRC-16, ASCII with its LRC, TCP with its MBAP header. Building
// them, and reading one back to its body with what is wrong in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modbus/functions.hpp"

namespace modbus {

// The LRC of MODBUS ASCII: the two's complement of the 8-bit sum of the
// bytes (the bytes the characters stand for, not the characters).
std::uint8_t lrc(std::span<const std::uint8_t> bytes);

// The frame as sent: RTU, the body and its CRC (low byte first); ASCII,
// ':', the body and its LRC as upper-case hexadecimal pairs, CR LF; TCP,
// the MBAP header (transaction, protocol 0, the length of what follows)
// and the body (unit and PDU).
std::vector<std::uint8_t> encodeFrame(std::span<const std::uint8_t> body, Framing framing,
                                      std::uint16_t transaction = 1);

// The MBAP header's size, the unit included.
inline constexpr std::size_t kMbapSize = 7;
// The longest TCP frame: the header and a PDU of 253 bytes. Its MBAP
// length counts what follows the length field: the unit and the PDU.
inline constexpr std::size_t kMaxTcpFrameBytes = kMbapSize + 253;
inline constexpr std::size_t kMaxMbapLength = kMaxTcpFrameBytes - (kMbapSize - 1);

// What a frame's framing says of it: what is wrong in it, or its check.
struct FrameCheck {
  enum class Fault {
    None,
    TooShort,   // fewer bytes (or characters) than the framing's least
    NoColon,    // ASCII that does not start with ':'
    NotHex,     // ASCII: the character at `at` is no hexadecimal digit
    OddDigits,  // ASCII: an odd number of digits; `at` is the one left alone
    Protocol,   // TCP: protocol identifier `found`, not 0
    Length,     // TCP: MBAP length `found`; the frame holds `expected` after it
    TooLong,    // TCP: MBAP length `found`, beyond kMaxMbapLength
  };
  Fault fault = Fault::None;
  std::size_t at = 0;
  std::uint32_t found = 0;
  std::uint32_t expected = 0;
  // The size of the body (the slave and the PDU), in bytes.
  std::size_t bodySize = 0;
  // The check as computed from the body and as found in the frame: the
  // CRC's two bytes as sent, or the LRC in the first; none for TCP.
  std::size_t checkSize = 0;
  std::array<std::uint8_t, 2> computedCheck{};
  std::array<std::uint8_t, 2> foundCheck{};
  std::uint16_t transaction = 0;

  bool ok() const { return fault == Fault::None; }
  bool checkCorrect() const { return computedCheck == foundCheck; }
};

// A frame read back to its body: its check and a copy of the body.
struct FramedReading : FrameCheck {
  std::vector<std::uint8_t> body;  // empty for a faulty frame
};

// Reads `frame` (for ASCII, its characters; a CR LF at the end is taken as
// the frame's own) in `framing`.
FramedReading readFramed(std::span<const std::uint8_t> frame, Framing framing);

// The same without the copy of the body, for an answer that needs only the
// check: an RTU or TCP frame is read where it is. (ASCII has its body
// decoded on the way all the same.)
FrameCheck checkFramed(std::span<const std::uint8_t> frame, Framing framing);

}  // namespace modbus
