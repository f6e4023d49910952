// The three framings: frames written by hand, the LRC against a second
// computation over the frame's characters, and the faults that name where
// a frame breaks.
#include "modbus/framing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace modbus {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Fault = FramedReading::Fault;

Bytes text(const std::string& characters) { return {characters.begin(), characters.end()}; }

// A TCP frame whose MBAP length is `length`, with as many bytes after it:
// unit 1, function 3, then zeros.
Bytes tcpFrame(std::size_t length) {
  Bytes frame{0, 1, 0, 0, static_cast<std::uint8_t>(length >> 8U), static_cast<std::uint8_t>(length & 0xFFU), 1, 3};
  frame.resize(6 + length);
  return frame;
}

// The LRC the other way: each pair of characters read with strtoul, summed
// with the LRC pair itself, must give 0 modulo 256.
bool lrcSumsToZero(const std::string& ascii) {
  unsigned sum = 0;
  for (std::size_t i = 1; i + 1 < ascii.size() && ascii[i] != '\r'; i += 2) {
    sum += static_cast<unsigned>(std::strtoul(ascii.substr(i, 2).c_str(), nullptr, 16));
  }
  return sum % 256 == 0;
}

// checkFramed() says of a frame what readFramed() says, the body's size
// included, without the body.
void expectSameCheck(std::span<const std::uint8_t> frame, Framing framing) {
  const FramedReading reading = readFramed(frame, framing);
  const FrameCheck check = checkFramed(frame, framing);
  EXPECT_EQ(check.fault, reading.fault);
  EXPECT_EQ(check.at, reading.at);
  EXPECT_EQ(check.found, reading.found);
  EXPECT_EQ(check.expected, reading.expected);
  EXPECT_EQ(check.bodySize, reading.body.size());
  EXPECT_EQ(check.checkSize, reading.checkSize);
  EXPECT_EQ(check.computedCheck, reading.computedCheck);
  EXPECT_EQ(check.foundCheck, reading.foundCheck);
  EXPECT_EQ(check.transaction, reading.transaction);
}

TEST(Framing, EncodesEachFramingAsTheProtocolLaysItOut) {
  const Bytes body{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
  EXPECT_EQ(encodeFrame(body, Framing::Rtu), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
  EXPECT_EQ(encodeFrame(body, Framing::Ascii), text(":01030000000AF2\r\n"));
  EXPECT_EQ(encodeFrame(body, Framing::Tcp, 0x1234),
            (Bytes{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}));
}

// The LRC is over the bytes, not the characters: a sum of characters
// gives another value for all of these.
TEST(Framing, TheLrcIsOverTheBytes) {
  for (const Bytes& body : {Bytes{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, Bytes{0xF7, 0x10, 0xFF, 0xFF}, Bytes{0x00, 0x01},
                            Bytes(250, 0xAB)}) {
    const Bytes frame = encodeFrame(body, Framing::Ascii);
    const std::string ascii(frame.begin(), frame.end());
    EXPECT_TRUE(lrcSumsToZero(ascii)) << ascii;
    unsigned characters = 0;
    for (std::size_t i = 1; i + 4 < ascii.size(); ++i) characters += static_cast<unsigned char>(ascii[i]);
    EXPECT_NE(lrc(body), static_cast<std::uint8_t>(-characters & 0xFFU)) << ascii;
  }
  EXPECT_EQ(lrc(Bytes{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}), 0x7E);
}

TEST(Framing, ReadsBackWhatItEncodesInEachFraming) {
  const Bytes body{0x11, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02};
  for (const Framing framing : {Framing::Rtu, Framing::Ascii, Framing::Tcp}) {
    const FramedReading reading = readFramed(encodeFrame(body, framing, 77), framing);
    ASSERT_TRUE(reading.ok());
    EXPECT_TRUE(reading.checkCorrect());
    EXPECT_EQ(reading.body, body);
    EXPECT_EQ(reading.bodySize, body.size());
    if (framing == Framing::Tcp) {
      EXPECT_EQ(reading.transaction, 77);
    }
    expectSameCheck(encodeFrame(body, framing, 77), framing);
  }
}

struct FaultCase {
  const char* name;
  Framing framing;
  Bytes frame;
  Fault fault;
  std::size_t at;  // the byte or character where it breaks
};

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, NameWhereTheFrameBreaks) {
  const FramedReading reading = readFramed(GetParam().frame, GetParam().framing);
  EXPECT_EQ(reading.fault, GetParam().fault);
  EXPECT_EQ(reading.at, GetParam().at);
  EXPECT_TRUE(reading.body.empty());
  expectSameCheck(GetParam().frame, GetParam().framing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    testing::Values(FaultCase{"AsciiNoColon", Framing::Ascii, text("01030000000AF2"), Fault::NoColon, 0},
                    FaultCase{"AsciiNotHexHigh", Framing::Ascii, text(":0103G000000AF2"), Fault::NotHex, 5},
                    FaultCase{"AsciiNotHexLow", Framing::Ascii, text(":01030G00000AF2"), Fault::NotHex, 6},
                    FaultCase{"AsciiOdd", Framing::Ascii, text(":01030000000AF\r\n"), Fault::OddDigits, 13},
                    FaultCase{"AsciiTooShort", Framing::Ascii, text(":01FF"), Fault::TooShort, 5},
                    FaultCase{"RtuTooShort", Framing::Rtu, {0x01, 0x03}, Fault::TooShort, 2},
                    FaultCase{"TcpProtocol", Framing::Tcp, {0, 1, 0, 2, 0, 2, 1, 7}, Fault::Protocol, 2},
                    FaultCase{"TcpLengthLong", Framing::Tcp, {0, 1, 0, 0, 0, 3, 1, 7}, Fault::Length, 4},
                    FaultCase{"TcpLengthShort", Framing::Tcp, {0, 1, 0, 0, 0, 1, 1, 7}, Fault::Length, 4},
                    // The unit and 254 bytes of PDU: one byte beyond the longest frame.
                    FaultCase{"TcpTooLong", Framing::Tcp, tcpFrame(255), Fault::TooLong, 4},
                    FaultCase{"TcpTooShort", Framing::Tcp, {0, 1, 0, 0, 0, 1, 1}, Fault::TooShort, 7}),
    [](const testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

TEST(Framing, AWrongCheckIsReadWithBothValues) {
  const FramedReading rtu = readFramed(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xCD, 0xC5}, Framing::Rtu);
  ASSERT_TRUE(rtu.ok());
  EXPECT_FALSE(rtu.checkCorrect());
  EXPECT_EQ(rtu.computedCheck, (std::array<std::uint8_t, 2>{0xC5, 0xCD}));
  EXPECT_EQ(rtu.foundCheck, (std::array<std::uint8_t, 2>{0xCD, 0xC5}));
  const FramedReading ascii = readFramed(text(":01030000000AF3"), Framing::Ascii);
  ASSERT_TRUE(ascii.ok());
  EXPECT_FALSE(ascii.checkCorrect());
  EXPECT_EQ(ascii.computedCheck[0], 0xF2);
  EXPECT_EQ(ascii.foundCheck[0], 0xF3);
  expectSameCheck(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xCD, 0xC5}, Framing::Rtu);
  expectSameCheck(text(":01030000000AF3"), Framing::Ascii);
}

}  // namespace
}  // namespace modbus
