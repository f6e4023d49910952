#include "modbus/framing.hpp"

#include <algorithm>

#include "modbus/crc16.hpp"

namespace modbus {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

FramedReading readRtu(std::span<const std::uint8_t> frame) {
  FramedReading reading;
  if (frame.size() < 3) {
    reading.fault = FramedReading::Fault::TooShort;
    reading.at = frame.size();
    return reading;
  }
  reading.body.assign(frame.begin(), frame.end() - 2);
  const std::uint16_t crc = crc16Modbus(reading.body);
  reading.checkSize = 2;
  reading.computedCheck = {crcLowByte(crc), crcHighByte(crc)};
  reading.foundCheck = {frame[frame.size() - 2], frame[frame.size() - 1]};
  return reading;
}

FramedReading readAscii(std::span<const std::uint8_t> frame) {
  FramedReading reading;
  using Fault = FramedReading::Fault;
  if (frame.empty() || frame[0] != ':') {
    reading.fault = frame.empty() ? Fault::TooShort : Fault::NoColon;
    return reading;
  }
  std::size_t end = frame.size();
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
  bytes.pop_back();
  reading.computedCheck[0] = lrc(reading.body);
  return reading;
}

FramedReading readTcp(std::span<const std::uint8_t> frame) {
  FramedReading reading;
  using Fault = FramedReading::Fault;
  // The header and a function code at least.
  if (frame.size() < kMbapSize + 1) {
    reading.fault = Fault::TooShort;
    reading.at = frame.size();
    return reading;
  }
  reading.transaction = static_cast<std::uint16_t>(frame[0] << 8U | frame[1]);
  const std::uint32_t protocol = static_cast<std::uint32_t>(frame[2] << 8U | frame[3]);
  const std::uint32_t length = static_cast<std::uint32_t>(frame[4] << 8U | frame[5]);
  if (protocol != 0) {
    reading.fault = Fault::Protocol;
    reading.at = 2;
    reading.found = protocol;
    return reading;
  }
  // Beyond the longest TCP frame, whatever follows: the splitter and the
  // answer reader take no such frame either.
  if (length > kMaxMbapLength) {
    reading.fault = Fault::TooLong;
    reading.at = 4;
    reading.found = length;
    return reading;
  }
  if (length != frame.size() - (kMbapSize - 1)) {
    reading.fault = Fault::Length;
    reading.at = 4;
    reading.found = length;
    reading.expected = static_cast<std::uint32_t>(frame.size() - (kMbapSize - 1));
    return reading;
  }
  reading.body.assign(frame.begin() + kMbapSize - 1, frame.end());
  return reading;
}

}  // namespace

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
  switch (framing) {
    case Framing::Rtu:
      return readRtu(frame);
    case Framing::Ascii:
      return readAscii(frame);
    case Framing::Tcp:
      break;
  }
  return readTcp(frame);
}

}  // namespace modbus
