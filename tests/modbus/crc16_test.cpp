#include "modbus/crc16.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "support/crc16_reference.hpp"

namespace modbus {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc16Modbus, CheckValuePinsTheModel) {
  EXPECT_EQ(testsupport::referenceCrc16Modbus(bytesOf("123456789")), 0x4B37);
  EXPECT_EQ(crc16Modbus(bytesOf("123456789")), 0x4B37);
}

TEST(Crc16Modbus, KnownRequestsAndTheEmptyString) {
  const std::uint8_t read10[] = {1, 3, 0, 0, 0, 10};
  const std::uint16_t crc = crc16Modbus(read10);
  EXPECT_EQ(crcLowByte(crc), 0xC5);
  EXPECT_EQ(crcHighByte(crc), 0xCD);
  const std::uint8_t write[] = {1, 6, 0, 1, 0, 3};
  EXPECT_EQ(crc16Modbus(write), 0x0B98);
  EXPECT_EQ(crc16Modbus({}), 0xFFFF);
}

TEST(Crc16Modbus, RandomStringsMatchTheBitwiseModel) {
  std::mt19937 random(20261223);
  std::uniform_int_distribution<std::size_t> length(1, 300);
  for (int i = 0; i < 2000; ++i) {
    const auto bytes = testsupport::randomBytes(random, length(random));
    ASSERT_EQ(crc16Modbus(bytes), testsupport::referenceCrc16Modbus(bytes)) << "length " << bytes.size();
  }
}

TEST(Crc16Modbus, CarriedOnFromAnyCutIsTheWholeStringsCrc) {
  std::mt19937 random(20270103);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int i = 0; i < 500; ++i) {
    const auto bytes = testsupport::randomBytes(random, length(random));
    const std::span<const std::uint8_t> all(bytes);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      const unsigned head = crc16Continue(kCrcStart, all.first(cut));
      ASSERT_EQ(crc16Continue(head, all.subspan(cut)), testsupport::referenceCrc16Modbus(bytes))
          << "length " << bytes.size() << ", cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace modbus
