/*
 * Wraps a MODBUS body, the address or unit followed by the PDU, in an RTU, ASCII or TCP frame, and
 * takes such frames apart again. encodeFrame builds; readFramed checks a frame and hands back its
 * body; checkFramed gives the verdict alone. Both readers go through the same three helpers, one
 * per framing, so they agree on what is a fault. For RTU and ASCII the computed and the found
 * check bytes are put side by side in the result, and a difference between them sets no `fault`
 * here. Nothing is kept between calls.
 */
#include "modbus/framing.hpp"

#include <algorithm>

#include "modbus/crc16.hpp"

namespace modbus {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Takes digits of either case; -1 marks any other byte, so callers test for a negative value
// before shifting.
int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The body of an RTU frame: all but the CRC.
std::span<const std::uint8_t> rtuBody(std::span<const std::uint8_t> frame) { return frame.first(frame.size() - 2); }

FrameCheck checkRtu(std::span<const std::uint8_t> frame) {
  FrameCheck check;
  // One body byte and the CRC at least. This also keeps the size() - 2 below, and in rtuBody, from
  // wrapping round.
  if (frame.size() < 3) {
    check.fault = FrameCheck::Fault::TooShort;
    check.at = frame.size();
    return check;
  }
  const std::uint16_t crc = crc16Modbus(rtuBody(frame));
  check.bodySize = frame.size() - 2;
  check.checkSize = 2;
  // Low byte first, the order on the line, so that it compares byte for byte with `foundCheck`.
  check.computedCheck = {crcLowByte(crc), crcHighByte(crc)};
  check.foundCheck = {frame[frame.size() - 2], frame[frame.size() - 1]};
  return check;
}

FramedReading readAscii(std::span<const std::uint8_t> frame) {
  FramedReading reading;
  using Fault = FramedReading::Fault;
  if (frame.empty() || frame[0] != ':') {
    reading.fault = frame.empty() ? Fault::TooShort : Fault::NoColon;
    return reading;
  }
  std::size_t end = frame.size();
  // The line end is optional but comes off only as a whole; a lone '\r' stays and is reported as
  // NotHex.
  if (end >= 2 && frame[end - 2] == '\r' && frame[end - 1] == '\n') end -= 2;
  // The bytes the pairs stand for, the LRC last, go straight into the
  // body; the LRC is taken off it at the end. A faulty frame has no body.
  std::vector<std::uint8_t>& bytes = reading.body;
  const auto fail = [&reading](Fault fault, std::size_t at) {
    reading.fault = fault;
    reading.at = at;
    reading.body.clear();
  };
  bytes.reserve(end / 2);
  // Starts after the colon and takes two digits a turn. ":010" gives 0x01, then stops at index 3
  // with OddDigits, as its last digit has no partner.
  for (std::size_t i = 1; i < end; i += 2) {
    const int high = hexValue(frame[i]);
    if (high < 0) {
      fail(Fault::NotHex, i);
      return reading;
    }
    if (i + 1 == end) {
      fail(Fault::OddDigits, i);
      return reading;
    }
    const int low = hexValue(frame[i + 1]);
    if (low < 0) {
      fail(Fault::NotHex, i + 1);
      return reading;
    }
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  // The address, the function and the LRC at least.
  if (bytes.size() < 3) {
    fail(Fault::TooShort, end);
    return reading;
  }
  reading.checkSize = 1;
  reading.foundCheck[0] = bytes.back();
  // `bytes` is the body itself, so the LRC has to come off before the size is taken and the sum
  // computed over it.
  bytes.pop_back();
  reading.bodySize = bytes.size();
  reading.computedCheck[0] = lrc(reading.body);
  return reading;
}

FrameCheck checkTcp(std::span<const std::uint8_t> frame) {
  FrameCheck check;
  using Fault = FrameCheck::Fault;
  // The header and a function code at least.
  if (frame.size() < kMbapSize + 1) {
    check.fault = Fault::TooShort;
    check.at = frame.size();
    return check;
  }
  check.transaction = static_cast<std::uint16_t>(frame[0] << 8U | frame[1]);
  const std::uint32_t protocol = static_cast<std::uint32_t>(frame[2] << 8U | frame[3]);
  const std::uint32_t length = static_cast<std::uint32_t>(frame[4] << 8U | frame[5]);
  if (protocol != 0) {
    check.fault = Fault::Protocol;
    check.at = 2;
    check.found = protocol;
    return check;
  }
  // Beyond the longest TCP frame, whatever follows: the splitter and the
  // answer reader take no such frame either.
  if (length > kMaxMbapLength) {
    check.fault = Fault::TooLong;
    check.at = 4;
    check.found = length;
    return check;
  }
  // The length field counts what follows it, from the unit on, and so one byte of the 7-byte
  // header: a frame of 12 bytes must say 6.
  if (length != frame.size() - (kMbapSize - 1)) {
    check.fault = Fault::Length;
    check.at = 4;
    check.found = length;
    check.expected = static_cast<std::uint32_t>(frame.size() - (kMbapSize - 1));
    return check;
  }
  check.bodySize = length;
  return check;
}

// The body of a TCP frame: the unit and the PDU, after the rest of the header.
std::span<const std::uint8_t> tcpBody(std::span<const std::uint8_t> frame) { return frame.subspan(kMbapSize - 1); }

}  // namespace

// The two's complement of the sum, so that the bytes and their LRC add up to 0 modulo 256: 01 03
// gives FC. No bytes give 0.
std::uint8_t lrc(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) sum += byte;
  return static_cast<std::uint8_t>(-sum & 0xFFU);
}

std::vector<std::uint8_t> encodeFrame(std::span<const std::uint8_t> body, Framing framing, std::uint16_t transaction) {
  std::vector<std::uint8_t> frame;
  switch (framing) {
    case Framing::Rtu: {
      frame.assign(body.begin(), body.end());
      const std::uint16_t crc = crc16Modbus(body);
      frame.push_back(crcLowByte(crc));
      frame.push_back(crcHighByte(crc));
      break;
    }
    case Framing::Ascii: {
      // Two digits per body byte, then five more: the colon, two LRC digits, CR and LF.
      frame.reserve(2 * body.size() + 5);
      frame.push_back(':');
      const auto pair = [&frame](std::uint8_t byte) {
        frame.push_back(static_cast<std::uint8_t>(kHexDigits[byte >> 4U]));
        frame.push_back(static_cast<std::uint8_t>(kHexDigits[byte & 15U]));
      };
      for (const std::uint8_t byte : body) pair(byte);
      pair(lrc(body));
      frame.push_back('\r');
      frame.push_back('\n');
      break;
    }
    case Framing::Tcp: {
      const std::size_t length = body.size();
      // The new bytes are zero, which leaves the protocol identifier at offsets 2 and 3 at the 0
      // that checkTcp demands.
      frame.resize(kMbapSize - 1 + body.size());
      frame[0] = static_cast<std::uint8_t>(transaction >> 8U);
      frame[1] = static_cast<std::uint8_t>(transaction & 0xFFU);
      frame[4] = static_cast<std::uint8_t>(length >> 8U);
      frame[5] = static_cast<std::uint8_t>(length & 0xFFU);
      std::copy(body.begin(), body.end(), frame.begin() + kMbapSize - 1);
      break;
    }
  }
  return frame;
}

FramedReading readFramed(std::span<const std::uint8_t> frame, Framing framing) {
  if (framing == Framing::Ascii) return readAscii(frame);
  const bool rtu = framing == Framing::Rtu;
  FramedReading reading{rtu ? checkRtu(frame) : checkTcp(frame), {}};
  // The body is copied only from a frame that passed, since a short one may not hold the bytes
  // that rtuBody and tcpBody cut off.
  if (reading.ok()) {
    const std::span<const std::uint8_t> body = rtu ? rtuBody(frame) : tcpBody(frame);
    reading.body.assign(body.begin(), body.end());
  }
  return reading;
}

FrameCheck checkFramed(std::span<const std::uint8_t> frame, Framing framing) {
  switch (framing) {
    case Framing::Rtu:
      return checkRtu(frame);
    case Framing::Ascii:
      // Only the FrameCheck part of the reading is returned; the decoded body is dropped.
      return readAscii(frame);
    case Framing::Tcp:
      break;
  }
  return checkTcp(frame);
}

}  // namespace modbus
