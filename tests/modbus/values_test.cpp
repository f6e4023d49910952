// Typed register values in each word order, and register references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modbus/references.hpp"
#include "modbus/values.hpp"

namespace modbus {
namespace {

struct OrderCase {
  const char* name;
  WordOrder order;
  std::vector<std::uint16_t> words32;  // 0x11223344 as sent
  std::vector<std::uint16_t> words64;  // 0x1122334455667788 as sent
};

class Orders : public testing::TestWithParam<OrderCase> {};

TEST_P(Orders, PlaceTheBytesAsDevicesDo) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(valueBits(c.words32, c.order), 0x11223344U);
  EXPECT_EQ(valueWords(0x11223344U, 2, c.order), c.words32);
  EXPECT_EQ(valueBits(c.words64, c.order), 0x1122334455667788ULL);
  EXPECT_EQ(valueWords(0x1122334455667788ULL, 4, c.order), c.words64);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Orders,
    testing::Values(OrderCase{"Abcd", WordOrder::Abcd, {0x1122, 0x3344}, {0x1122, 0x3344, 0x5566, 0x7788}},
                    OrderCase{"Cdab", WordOrder::Cdab, {0x3344, 0x1122}, {0x7788, 0x5566, 0x3344, 0x1122}},
                    OrderCase{"Badc", WordOrder::Badc, {0x2211, 0x4433}, {0x2211, 0x4433, 0x6655, 0x8877}},
                    OrderCase{"Dcba", WordOrder::Dcba, {0x4433, 0x2211}, {0x8877, 0x6655, 0x4433, 0x2211}}),
    [](const testing::TestParamInfo<OrderCase>& param) { return std::string(param.param.name); });

struct ReferenceCase {
  const char* text;
  std::optional<Reference> reference;
};

class References : public testing::TestWithParam<ReferenceCase> {};

TEST_P(References, ReadTheTableAndTheAddress) {
  EXPECT_EQ(parseReference(GetParam().text), GetParam().reference) << GetParam().text;
}

using enum RegisterTable;

INSTANTIATE_TEST_SUITE_P(Cases, References,
                         testing::Values(ReferenceCase{"40001", Reference{HoldingRegisters, 0}},
                                         ReferenceCase{"49999", Reference{HoldingRegisters, 9998}},
                                         ReferenceCase{"30010", Reference{InputRegisters, 9}},
                                         ReferenceCase{"10001", Reference{DiscreteInputs, 0}},
                                         ReferenceCase{"00001", Reference{Coils, 0}},
                                         ReferenceCase{"400001", Reference{HoldingRegisters, 0}},
                                         ReferenceCase{"465536", Reference{HoldingRegisters, 65535}},
                                         ReferenceCase{"065536", Reference{Coils, 65535}},
                                         // No register 0, none past the form's last, no table 2 or 5.
                                         ReferenceCase{"40000", std::nullopt}, ReferenceCase{"465537", std::nullopt},
                                         ReferenceCase{"400000", std::nullopt}, ReferenceCase{"20001", std::nullopt},
                                         ReferenceCase{"50001", std::nullopt}, ReferenceCase{"4001", std::nullopt},
                                         ReferenceCase{"4000001", std::nullopt}, ReferenceCase{"4000a", std::nullopt}),
                         [](const testing::TestParamInfo<ReferenceCase>& param) {
                           return std::string(param.param.text);
                         });

TEST(References, NumberEachAddressInTheFiveOrSixDigitForm) {
  EXPECT_EQ(referenceNumber(HoldingRegisters, 0), 40001U);
  EXPECT_EQ(referenceNumber(InputRegisters, 9998), 39999U);
  EXPECT_EQ(referenceNumber(InputRegisters, 9999), 310000U);
  EXPECT_EQ(referenceNumber(Coils, 19), 20U);
  EXPECT_EQ(referenceNumber(DiscreteInputs, 65535), 165536U);
}

}  // namespace
}  // namespace modbus
