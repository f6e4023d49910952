#include "modbus/receiver.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using modbus::AnswerReader;
using modbus::Framing;
using Bytes = std::vector<std::uint8_t>;

// 19200 baud, 11 bits: a character in 572.9 µs, t1.5 859.4 µs.
constexpr double kCharacter = 572.9;
constexpr double kT15 = 859.4;

struct LengthCase {
  const char* name;
  Framing framing;
  Bytes answer;
  std::size_t length;  // 0: ends on silence only
};

TEST(AnswerReader, CompleteAtTheLengthItsFirstBytesGive) {
  const std::array<LengthCase, 7> cases{{
      {"reply of 3", Framing::Rtu, {0x01, 0x03, 0x02, 0x00, 0x0A, 0x38, 0x43, 0xAA}, 7},
      {"exception", Framing::Rtu, {0x01, 0x83, 0x02, 0xC0, 0xF1, 0x00}, 5},
      {"echo of 6", Framing::Rtu, {0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0B}, 8},
      {"tcp by MBAP length", Framing::Tcp, {0, 1, 0, 0, 0, 5, 1, 3, 2, 0, 10, 0xEE}, 11},
      {"unknown function", Framing::Rtu, {0x01, 0x64, 0x00, 0x00, 0x00, 0x00}, 0},
      {"count beyond any frame", Framing::Rtu, {0x00, 0x18, 0x0B, 0x00, 0x02, 0x03, 0x00}, 0},
      {"ascii to CR LF", Framing::Ascii, {':', '0', '1', '8', '3', '0', '2', '7', 'A', '\r', '\n', ':'}, 11},
  }};
  for (const LengthCase& c : cases) {
    // Fed one byte at a time: complete exactly at the length, not before.
    AnswerReader reader(c.framing, kCharacter, kT15);
    for (std::size_t i = 0; i < c.answer.size(); ++i) {
      EXPECT_FALSE(reader.complete() && i < c.length) << c.name << " at " << i;
      reader.feed(std::span(c.answer).subspan(i, 1), 1000 * i);
    }
    if (c.length == 0) {
      EXPECT_FALSE(reader.complete()) << c.name;
      EXPECT_TRUE(reader.endsOnSilence()) << c.name;
      EXPECT_EQ(reader.answer().size(), c.answer.size()) << c.name;
    } else {
      ASSERT_TRUE(reader.complete()) << c.name;
      EXPECT_EQ(reader.answer().size(), c.length) << c.name;
      EXPECT_EQ(reader.extra(), c.answer.size() - c.length) << c.name;
    }
  }
}

TEST(AnswerReader, NamesSilencesLongerThanT15ButNotTheBytesOwnTime) {
  AnswerReader reader(Framing::Rtu, kCharacter, kT15);
  const Bytes reply{0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0x2A, 0x32};
  // Three bytes at once, then three more after their own time on the line
  // (no silence), then the rest after 5 ms.
  reader.feed(std::span(reply).first(3), 10000);
  reader.feed(std::span(reply).subspan(3, 3), 10000 + static_cast<std::uint64_t>(3 * kCharacter));
  reader.feed(std::span(reply).subspan(6), 10000 + static_cast<std::uint64_t>(3 * kCharacter) + 5000);
  ASSERT_TRUE(reader.complete());
  ASSERT_EQ(reader.gaps().size(), 1U);
  EXPECT_EQ(reader.gaps()[0].offset, 6U);
  // 5 ms less the three last bytes' own time.
  EXPECT_NEAR(static_cast<double>(reader.gaps()[0].micros), 5000 - 3 * kCharacter, 2.0);
}

// Over TCP there is no line: no character time and no t1.5 (both 0), and
// however the peer's segments are spaced, none of it is a silence in a frame.
TEST(AnswerReader, TcpSegmentsApartAreNoSilence) {
  for (const Framing framing : {Framing::Tcp, Framing::Rtu}) {
    AnswerReader reader(framing, 0, 0);
    const Bytes reply = framing == Framing::Tcp
                            ? Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x03, 0xE8}
                            : Bytes{0x01, 0x03, 0x02, 0x03, 0xE8, 0xB8, 0xFA};
    reader.feed(std::span(reply).first(4), 10000);
    reader.feed(std::span(reply).subspan(4), 60000);
    ASSERT_TRUE(reader.complete());
    EXPECT_TRUE(reader.gaps().empty()) << reader.gaps().front().micros;
  }
}

TEST(AnswerReader, FloodingPeerKeepsOneFrameAtMost) {
  AnswerReader reader(Framing::Rtu, kCharacter, kT15);
  // A function that never says its length, then a megabyte in small
  // chunks with gaps between them.
  const Bytes chunk(100, 0x64);
  for (std::uint64_t i = 0; i < 10000; ++i) reader.feed(chunk, i * 100000);
  EXPECT_EQ(reader.answer().size(), modbus::kMaxFrameBytes);
  EXPECT_EQ(reader.dropped(), 1000000U - modbus::kMaxFrameBytes);
  EXPECT_LE(reader.gaps().size(), modbus::kMaxFrameBytes / chunk.size() + 1);
}

// The MBAP length counts the unit and the PDU: 254 at most, a frame of 260
// bytes. Beyond it the answer ends at its header, whatever follows.
TEST(AnswerReader, MbapLengthBeyondTheTcpLimitEndsTheAnswerAtItsHeader) {
  struct Case {
    std::uint8_t high;
    std::uint8_t low;
    std::size_t overLimit;
  };
  for (const Case c : {Case{0x00, 0xFE, 0}, Case{0x00, 0xFF, 255}, Case{0xFF, 0xFF, 65535}}) {
    AnswerReader reader(Framing::Tcp, 0, 0);
    Bytes answer{0x00, 0x01, 0x00, 0x00, c.high, c.low, 0x01, 0x03, 0xFA};
    answer.resize(300, 0x64);
    // The header in two pieces, then the rest.
    reader.feed(std::span(answer).first(5), 0);
    EXPECT_EQ(reader.mbapLengthOverLimit(), 0U);
    reader.feed(std::span(answer).subspan(5, 5), 10);
    reader.feed(std::span(answer).subspan(10), 20);
    EXPECT_EQ(reader.mbapLengthOverLimit(), c.overLimit) << c.overLimit;
    if (c.overLimit == 0) {
      ASSERT_TRUE(reader.complete());
      EXPECT_EQ(reader.answer().size(), 260U);
    } else {
      EXPECT_FALSE(reader.complete());
      EXPECT_EQ(Bytes(reader.answer().begin(), reader.answer().end()), Bytes(answer.begin(), answer.begin() + 7));
      // Every byte fed is kept or counted.
      EXPECT_EQ(reader.dropped(), answer.size() - 7);
    }
  }
}

TEST(AnswerReader, EchoOfAKnownLengthWhateverItsBytes) {
  // Function 8's loop-back request: as a reply it would end on silence.
  const Bytes request{0x01, 0x08, 0x00, 0x00, 0x12, 0x34, 0xED, 0x7C};
  AnswerReader echo(request.size(), kCharacter, kT15);
  echo.feed(std::span(request).first(5), 0);
  EXPECT_FALSE(echo.complete());
  echo.feed(std::span(request).subspan(5), 100);
  EXPECT_TRUE(echo.complete());
  EXPECT_EQ(Bytes(echo.answer().begin(), echo.answer().end()), request);
}

struct MatchCase {
  const char* name;
  Bytes request;  // slave and PDU
  Bytes answer;
  modbus::AnswerMismatch::Kind kind;
  unsigned expected;
  unsigned found;
};

TEST(MatchAnswer, AnswerOfAnotherRequestIsTold) {
  using Kind = modbus::AnswerMismatch::Kind;
  const std::vector<MatchCase> cases{
      {"the answer asked for", {1, 3, 0, 0, 0, 2}, {1, 3, 4, 0, 10, 0, 11}, Kind::None, 0, 0},
      {"its exception", {1, 3, 0, 200, 0, 1}, {1, 0x83, 2}, Kind::None, 0, 0},
      {"another slave", {1, 3, 0, 0, 0, 2}, {2, 3, 4, 0, 10, 0, 11}, Kind::Slave, 1, 2},
      {"another function", {1, 3, 0, 0, 0, 2}, {1, 4, 4, 0, 10, 0, 11}, Kind::Function, 3, 4},
      {"another function's exception", {1, 3, 0, 0, 0, 2}, {1, 0x84, 2}, Kind::Function, 3, 0x84},
      {"more registers than asked", {1, 3, 0, 0, 0, 2}, {1, 3, 6, 0, 10, 0, 11, 0, 12}, Kind::ByteCount, 4, 6},
      {"coils by bytes rounded up", {1, 1, 0, 0, 0, 9}, {1, 1, 2, 0xFF, 0x01}, Kind::None, 0, 0},
      {"too few coil bytes", {1, 2, 0, 0, 0, 9}, {1, 2, 1, 0xFF}, Kind::ByteCount, 2, 1},
      {"read and write, by the quantity read",
       {1, 23, 0, 0, 0, 1, 0, 5, 0, 1, 2, 0, 7},
       {1, 23, 2, 0, 3},
       Kind::None,
       0,
       0},
      {"write echoed", {1, 6, 0, 5, 0, 77}, {1, 6, 0, 5, 0, 77}, Kind::None, 0, 0},
      {"write echoed with another value", {1, 6, 0, 5, 0, 77}, {1, 6, 0, 5, 0, 78}, Kind::Echo, 0, 0},
      {"multiple write for another quantity",
       {1, 16, 0, 1, 0, 2, 4, 0, 1, 0, 2},
       {1, 16, 0, 1, 0, 1},
       Kind::Echo,
       0,
       0},
      // A test frame with the exception bit gets whatever comes back.
      {"request of an exception code", {1, 0x83, 0, 0}, {1, 0x03, 0}, Kind::None, 0, 0},
      {"function without a rule", {1, 17}, {1, 17, 2, 1, 0xFF}, Kind::None, 0, 0},
  };
  for (const MatchCase& c : cases) {
    const modbus::AnswerMismatch mismatch = modbus::matchAnswer(c.request, c.answer);
    EXPECT_EQ(mismatch.kind, c.kind) << c.name;
    EXPECT_EQ(mismatch.expected, c.expected) << c.name;
    EXPECT_EQ(mismatch.found, c.found) << c.name;
  }
}

}  // namespace
