#include "calculator/crc_engine.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

namespace calculator {
namespace {

// The six words of a request frame table, as the calculator stores them.
using RequestWords = std::array<std::int16_t, 6>;

RequestFrameTable tableOf(const RequestWords& frame) {
  RequestFrameTable table;
  for (int i = 0; i < 6; ++i) table.set(i + 1, frame[static_cast<std::size_t>(i)]);
  return table;
}

// A plain shift-register CRC-16/MODBUS, written independently of the engine.
std::uint16_t referenceCrc(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ bytes[i]);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001U) : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

// The engine's packing of the standard value: low byte first.
std::int32_t swapped(std::uint16_t crc) { return (crc & 0xFF) * 256 + (crc >> 8); }

TEST(ReferenceCrc, HasTheStandardCheckValue) {
  constexpr std::string_view kText = "123456789";
  std::array<std::uint8_t, 9> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(kText[i]);
  EXPECT_EQ(referenceCrc(bytes.data(), bytes.size()), 0x4B37);
}

struct CrcCase {
  RequestWords frame;
  std::int32_t crcValue;
};

// Names the case where gtest prints it.
void PrintTo(const CrcCase& c, std::ostream* os) { *os << "frame " << testing::PrintToString(c.frame); }

class FrameCrcTable : public ::testing::TestWithParam<CrcCase> {};

TEST_P(FrameCrcTable, GivesTheListedValue) {
  const CrcCase& c = GetParam();
  EXPECT_EQ(frameCrc(tableOf(c.frame)), c.crcValue);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameCrcTable,
                         ::testing::Values(CrcCase{{1, 3, 0, 0, 0, 10}, 50637},    // C5 CD
                                           CrcCase{{17, 3, 0, 107, 0, 3}, 30343},  // 76 87
                                           CrcCase{{1, 3, 0, 0, 0, 1}, 33802},     // 84 0A
                                           CrcCase{{0, 0, 0, 0, 0, 0}, 27},        // 00 1B
                                           CrcCase{{255, 255, 255, 255, 255, 255}, 404},
                                           CrcCase{{300, 3, 0, 0, 0, 10}, 54906},  // not masked to a byte
                                           CrcCase{{44, 3, 0, 0, 0, 10}, 50096},
                                           CrcCase{{1, 3, 0, -1, 0, 10}, 56768},     // address -1
                                           CrcCase{{1, 3, -3, -232, 0, 10}, 35863},  // address -1000
                                           CrcCase{{-32701, 469, 85, 85, 85, 1}, 65536}));

TEST(FrameCrc, ReachesTheLargestValue) {
  CrcRegister r;
  EXPECT_EQ(frameCrc(tableOf({-32726, 8212, 85, 85, 85, 85}), &r), 66047);
  EXPECT_EQ(r.crcLow, 257);
  EXPECT_EQ(r.crcHigh, 255);
}

TEST(FrameCrc, ReachesTheSmallestValue) {
  CrcRegister r;
  EXPECT_EQ(frameCrc(tableOf({-32768, 32704, -128, 0, 0, -16}), &r), -256);
  EXPECT_EQ(r.crcLow, -1);
  EXPECT_EQ(r.crcHigh, 0);
}

TEST(FrameCrc, StartsAfreshOnEveryCall) {
  const RequestFrameTable table = tableOf({17, 3, 0, 107, 0, 3});
  frameCrc(tableOf({-32726, 8212, 85, 85, 85, 85}));
  EXPECT_EQ(frameCrc(table), frameCrc(table));
  EXPECT_EQ(frameCrc(table), 30343);
}

void expectMatchesReference(const RequestWords& frame) {
  std::array<std::uint8_t, 6> bytes{};
  for (std::size_t i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(frame[i]);
  SCOPED_TRACE(::testing::PrintToString(frame));
  EXPECT_EQ(frameCrc(tableOf(frame)), swapped(referenceCrc(bytes.data(), bytes.size())));
}

TEST(FrameCrc, MatchesThePlainCrcForEveryEdgeByteInEachPosition) {
  constexpr std::array<std::int16_t, 8> kEdges{0, 1, 2, 127, 128, 129, 254, 255};
  for (std::size_t position = 0; position < 6; ++position) {
    for (std::int16_t a : kEdges) {
      for (std::int16_t b : kEdges) {
        RequestWords frame{b, b, b, b, b, b};
        frame[position] = a;
        expectMatchesReference(frame);
      }
    }
  }
}

TEST(FrameCrc, MatchesThePlainCrcOnRandomByteFrames) {
  std::mt19937 generator(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 20000; ++n) {
    RequestWords frame{};
    for (auto& element : frame) element = static_cast<std::int16_t>(byte(generator));
    expectMatchesReference(frame);
  }
}

TEST(FrameCrc, StaysWithinItsBoundsForEveryFrameTheFieldsCanBuild) {
  // Random 16-bit slave numbers and function codes with address and word
  // count split as the field conversion splits them.
  std::mt19937 generator(4660);
  std::uniform_int_distribution<int> word(-32768, 32767);
  for (int n = 0; n < 20000; ++n) {
    const int address = word(generator);
    const int count = word(generator);
    const RequestWords frame{static_cast<std::int16_t>(word(generator)), static_cast<std::int16_t>(word(generator)),
                             static_cast<std::int16_t>(address / 256),   static_cast<std::int16_t>(address % 256),
                             static_cast<std::int16_t>(count / 256),     static_cast<std::int16_t>(count % 256)};
    const std::int32_t value = frameCrc(tableOf(frame));
    ASSERT_GE(value, -256);
    ASSERT_LE(value, 66047);
  }
}

TEST(RequestFrameTable, RejectsIndicesOutsideTheTable) {
  RequestFrameTable table;
  EXPECT_EQ(table.at(0), 0);
  EXPECT_EQ(table.at(100), 0);
  for (int index : {-1, 101}) {
    try {
      (void)table.at(index);
      ADD_FAILURE() << "index " << index << " was read";
    } catch (const console::RuntimeError& e) {
      EXPECT_EQ(e.error(), console::kErrorBadIndex);
    }
  }
}

}  // namespace
}  // namespace calculator
