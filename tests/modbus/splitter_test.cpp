#include "modbus/splitter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modbus/crc16.hpp"

namespace {

using modbus::FrameSplitter;
using modbus::Framing;
using Bytes = std::vector<std::uint8_t>;
using Kind = FrameSplitter::Piece::Kind;

struct Seen {
  Kind kind;
  std::uint64_t offset;
  std::uint64_t count;
  bool asRequest = false;
  bool asReply = false;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << (s.kind == Kind::Frame        ? "frame"
          : s.kind == Kind::WrongCheck ? "wrong"
                                       : "noise")
      << "@" << s.offset << "+" << s.count << (s.asRequest ? " req" : "") << (s.asReply ? " rep" : "");
}

Bytes withCrc(Bytes bytes) {
  const std::uint16_t crc = modbus::crc16Modbus(bytes);
  bytes.push_back(modbus::crcLowByte(crc));
  bytes.push_back(modbus::crcHighByte(crc));
  return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Splits `stream` fed in pieces of `piece` bytes.
std::vector<Seen> split(const Bytes& stream, Framing framing, std::size_t piece) {
  std::vector<Seen> seen;
  FrameSplitter splitter(framing, [&seen](const FrameSplitter::Piece& p) {
    seen.push_back({p.kind, p.offset, p.count, p.asRequest, p.asReply});
  });
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    splitter.feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
  }
  splitter.finish();
  return seen;
}

const Bytes kRequest = withCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x02});         // 8 bytes
const Bytes kReply = withCrc({0x01, 0x03, 0x04, 0x00, 0x0A, 0x00, 0x0B});     // 9 bytes
const Bytes kWrite = withCrc({0x11, 0x06, 0x00, 0x01, 0x00, 0x03});           // request and its echo
const Bytes kException = withCrc({0x01, 0x83, 0x02});                         // 5 bytes
const Bytes kLoopBack = withCrc({0x01, 0x08, 0x00, 0x00, 0x12, 0x34, 0x56});  // 8's data to the end
const Bytes kShortReply = withCrc({0x01, 0x03, 0x02, 0x00, 0x64});            // 7 bytes, shorter than a request

struct SplitCase {
  const char* name;
  Framing framing;
  Bytes stream;
  std::vector<Seen> expected;
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(FrameSplitter, CutsStreamsIntoFramesWhateverThePieces) {
  Bytes badReply = kReply;
  badReply.back() ^= 0x01;
  // Read as a reply, 11 01 00 and its CRC is a whole frame (no coils);
  // read as a request, the same bytes and three more end in a right CRC too.
  const Bytes emptyCoils = withCrc({0x11, 0x01, 0x00});
  const Bytes twoReadings = withCrc(join({emptyCoils, {0x01}}));
  Bytes badWrite = kWrite;
  badWrite.at(5) ^= 0x01;
  const std::vector<SplitCase> cases{
      {"request and reply glued",
       Framing::Rtu,
       join({kRequest, kReply, kRequest}),
       {{Kind::Frame, 0, 8, true, false}, {Kind::Frame, 8, 9, false, true}, {Kind::Frame, 17, 8, true, false}}},
      {"both readings",
       Framing::Rtu,
       join({kWrite, kWrite}),
       {{Kind::Frame, 0, 8, true, true}, {Kind::Frame, 8, 8, true, true}}},
      {"exception and loop-back",
       Framing::Rtu,
       join({kException, kLoopBack, kRequest}),
       {{Kind::Frame, 0, 5, false, true}, {Kind::Frame, 5, 9, true, true}, {Kind::Frame, 14, 8, true, false}}},
      {"noise then resync",
       Framing::Rtu,
       join({{0xFF, 0x00, 0x64}, kRequest, {0x55}, kReply}),
       {{Kind::Noise, 0, 3},
        {Kind::Frame, 3, 8, true, false},
        {Kind::Noise, 11, 1},
        {Kind::Frame, 12, 9, false, true}}},
      {"wrong CRC between frames",
       Framing::Rtu,
       join({kRequest, badReply, kRequest}),
       {{Kind::Frame, 0, 8, true, false}, {Kind::WrongCheck, 8, 9, false, false}, {Kind::Frame, 17, 8, true, false}}},
      {"a reply shorter than its request reading, then a request",
       Framing::Rtu,
       join({kShortReply, kRequest}),
       {{Kind::Frame, 0, 7, false, true}, {Kind::Frame, 7, 8, true, false}}},
      {"a wrong CRC of the length both readings give",
       Framing::Rtu,
       join({kWrite, badWrite, kWrite}),
       {{Kind::Frame, 0, 8, true, true}, {Kind::WrongCheck, 8, 8, false, false}, {Kind::Frame, 16, 8, true, true}}},
      {"wrong CRC at the end",
       Framing::Rtu,
       join({kRequest, badReply}),
       {{Kind::Frame, 0, 8, true, false}, {Kind::WrongCheck, 8, 9, false, false}}},
      {"cut short at the end",
       Framing::Rtu,
       join({kRequest, Bytes(kReply.begin(), kReply.begin() + 5)}),
       {{Kind::Frame, 0, 8, true, false}, {Kind::Noise, 8, 5}}},
      {"two right readings: the shorter",
       Framing::Rtu,
       join({twoReadings, kRequest}),
       {{Kind::Frame, 0, 5, false, true}, {Kind::Noise, 5, 3}, {Kind::Frame, 8, 8, true, false}}},
      {"ascii with junk",
       Framing::Ascii,
       text("xx:01030000000AF2\r\n\n:0103020064\r\n:0183017B\r\n"),
       {{Kind::Noise, 0, 2},
        {Kind::Frame, 2, 17, true, false},
        {Kind::Noise, 19, 1},
        {Kind::WrongCheck, 20, 13},
        {Kind::Frame, 33, 11, false, true}}},
      {"tcp frames and junk",
       Framing::Tcp,
       join({{0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 10}, {0xAA}, {0, 1, 0, 0, 0, 5, 1, 3, 2, 0, 10}}),
       {{Kind::Frame, 0, 12, true, false}, {Kind::Noise, 12, 1}, {Kind::Frame, 13, 11, false, true}}},
  };
  for (const SplitCase& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, c.stream.size()}) {
      EXPECT_EQ(split(c.stream, c.framing, piece), c.expected) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(FrameSplitter, TimesAndSilencesComeFromTheChunks) {
  std::vector<FrameSplitter::Piece> pieces;
  std::vector<std::uint64_t> gaps;
  std::vector<std::optional<std::uint64_t>> times;
  FrameSplitter splitter(
      Framing::Rtu,
      [&](const FrameSplitter::Piece& p) {
        gaps.push_back(p.longestGapMicros);
        times.push_back(p.micros);
      },
      500.0);
  // The reply in two chunks 10 ms apart, then the request alone.
  splitter.feed(std::span(kReply).first(4), 1000000);
  splitter.feed(std::span(kReply).subspan(4), 1010000);
  splitter.feed(kRequest, 2000000);
  splitter.finish();
  ASSERT_EQ(gaps.size(), 2U);
  // 10 ms less the five bytes' own time.
  EXPECT_EQ(gaps[0], 10000U - 2500U);
  EXPECT_EQ(times[0], 1000000U);
  EXPECT_EQ(gaps[1], 0U);
  EXPECT_EQ(times[1], 2000000U);
}

// A capture whose clock went back in a frame (a clock set back, or a log
// written by hand) shows no silence there, not the difference wrapped round.
TEST(FrameSplitter, TimeGoingBackInAFrameIsNoSilence) {
  std::vector<std::uint64_t> gaps;
  FrameSplitter splitter(
      Framing::Rtu, [&](const FrameSplitter::Piece& p) { gaps.push_back(p.longestGapMicros); }, 500.0);
  splitter.feed(std::span(kReply).first(4), 2000000);
  splitter.feed(std::span(kReply).subspan(4), 1000000);
  splitter.finish();
  ASSERT_EQ(gaps.size(), 1U);
  EXPECT_EQ(gaps[0], 0U);
}

TEST(FrameSplitter, RandomBytesRarelyMakeFramesAndRealOnesAreAllFoundAmongThem) {
  // Real frames every few hundred random bytes: each must be found where
  // it is, the noise around it reported, and random bytes must make a
  // false frame only as often as a CRC matches by chance.
  std::mt19937 random(27);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> spacing(50, 500);
  Bytes stream;
  std::vector<std::uint64_t> planted;
  while (stream.size() < 8'000'000) {
    for (int n = spacing(random); n > 0; --n) stream.push_back(static_cast<std::uint8_t>(byte(random)));
    planted.push_back(stream.size());
    const Bytes& frame = planted.size() % 2 == 0 ? kRequest : kReply;
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  std::size_t found = 0;
  std::size_t falseFrames = 0;
  std::size_t maxHeld = 0;
  std::size_t next = 0;
  FrameSplitter splitter(Framing::Rtu, [&](const FrameSplitter::Piece& p) {
    if (p.kind != Kind::Frame) return;
    while (next < planted.size() && planted[next] < p.offset) ++next;
    if (next < planted.size() && planted[next] == p.offset) {
      ++found;
    } else {
      ++falseFrames;
    }
  });
  for (std::size_t at = 0; at < stream.size(); at += 100000) {
    splitter.feed(std::span(stream).subspan(at, std::min<std::size_t>(100000, stream.size() - at)));
    maxHeld = std::max(maxHeld, splitter.held());
  }
  splitter.finish();
  // A false frame that swallows a real one's start can hide it; rarely.
  EXPECT_GE(found, planted.size() - planted.size() / 1000) << planted.size();
  // About one false frame in 65536 positions where a function code fits.
  EXPECT_LT(falseFrames, stream.size() / 100000) << falseFrames;
  EXPECT_LE(maxHeld, std::size_t{256} * 1024);
}

}  // namespace
