/*
 * Checks how text becomes numbers and frame bytes, how bytes become text again, how a frame's CRC
 * is judged and how raw input is made fit to show in a message. Tables of cases drive the two
 * parsers: a refused number is told by its status, a refused byte list by the token that caused
 * it. Formatting and parsing are also tied together by a round trip over all 256 byte values.
 */
#include "cli/frame_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/crc16_reference.hpp"

namespace cli {
namespace {

using Status = ParsedNumber::Status;

struct NumberCase {
  const char* text;
  std::uint32_t max;
  Status status;
  // Compared only when the status is Ok; the 0 in refused rows is a filler.
  std::uint32_t value;
};

// Names the case where gtest prints it.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.text)) << " up to " << c.max;
}

class ParseNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, ReadsDecimalAndBothHexadecimalForms) {
  const NumberCase& c = GetParam();
  const ParsedNumber parsed = parseNumber(c.text, c.max);
  EXPECT_EQ(parsed.status, c.status) << c.text;
  if (c.status == Status::Ok) {
    EXPECT_EQ(parsed.value, c.value) << c.text;
  }
}

// A leading 0 does not mean octal: "010" is 10. Hexadecimal needs its prefix, so "9C40" is refused
// while "0x9C40" is 40000. A minus sign is read as part of a number, which makes "-0" a plain 0
// and "-1" out of range. A bad character outweighs size: a long run of nines is OutOfRange, but
// with an x at its end it is NotANumber.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumber,
    testing::Values(NumberCase{"0", 255, Status::Ok, 0}, NumberCase{"255", 255, Status::Ok, 255},
                    NumberCase{"010", 255, Status::Ok, 10}, NumberCase{"40000", 65535, Status::Ok, 40000},
                    NumberCase{"0x9C40", 65535, Status::Ok, 40000}, NumberCase{"0X9c40", 65535, Status::Ok, 40000},
                    NumberCase{"&H9C40", 65535, Status::Ok, 40000}, NumberCase{"&hffff", 65535, Status::Ok, 65535},
                    NumberCase{"0x0000FF", 255, Status::Ok, 255}, NumberCase{"-0", 255, Status::Ok, 0},
                    NumberCase{"256", 255, Status::OutOfRange, 0}, NumberCase{"65536", 65535, Status::OutOfRange, 0},
                    NumberCase{"0x10000", 65535, Status::OutOfRange, 0},
                    NumberCase{"99999999999999999999999", 65535, Status::OutOfRange, 0},
                    NumberCase{"-1", 255, Status::OutOfRange, 0}, NumberCase{"", 255, Status::NotANumber, 0},
                    NumberCase{"0x", 255, Status::NotANumber, 0}, NumberCase{"&H", 255, Status::NotANumber, 0},
                    NumberCase{"-", 255, Status::NotANumber, 0}, NumberCase{"12a", 255, Status::NotANumber, 0},
                    NumberCase{"9C40", 65535, Status::NotANumber, 0}, NumberCase{" 1", 255, Status::NotANumber, 0},
                    NumberCase{"1 ", 255, Status::NotANumber, 0}, NumberCase{"+1", 255, Status::NotANumber, 0},
                    NumberCase{"1.0", 255, Status::NotANumber, 0}, NumberCase{"&O17", 255, Status::NotANumber, 0},
                    NumberCase{"0x1G", 255, Status::NotANumber, 0},
                    NumberCase{"99999999999999999999x", 255, Status::NotANumber, 0}));

struct BytesCase {
  const char* text;
  std::vector<std::uint8_t> bytes;  // when good
  const char* badToken;             // "" when good
};

// Names the case where gtest prints it.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

class ParseBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(ParseBytes, ReadsPairsWithOrWithoutSeparators) {
  const BytesCase& c = GetParam();
  const std::string text = c.text;
  // A byte takes two digits, so size / 2 elements are enough for the output; the extra one keeps
  // the buffer from being empty when the text is "".
  std::vector<std::uint8_t> out(text.size() / 2 + 1, 0xEE);
  const ParsedBytes parsed = parseBytes(text, out.data());
  EXPECT_EQ(std::string(parsed.badToken), c.badToken) << text;
  if (*c.badToken == '\0') {
    // Stops the test here on a refusal, before count is used as the end of a range.
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<long>(parsed.count)), c.bytes) << text;
  }
}

// Blanks, tabs, colons and commas separate, and several in a row count as one gap. What stands
// between them must be whole pairs, or the entire token is reported: "0102030" has seven digits
// and comes back complete, not just its last 0. A minus sign or a carriage return is no separator
// and stays in the token.
INSTANTIATE_TEST_SUITE_P(Cases, ParseBytes,
                         testing::Values(BytesCase{"01 06 00 01 00 03", {1, 6, 0, 1, 0, 3}, ""},
                                         BytesCase{"0106000100 03", {1, 6, 0, 1, 0, 3}, ""},
                                         BytesCase{"01:03,0a\tFf", {1, 3, 10, 255}, ""},
                                         BytesCase{"  01  ,, 02 ", {1, 2}, ""}, BytesCase{"", {}, ""},
                                         BytesCase{" : , ", {}, ""}, BytesCase{"01 0G", {}, "0G"},
                                         BytesCase{"01 123 45", {}, "123"}, BytesCase{"1", {}, "1"},
                                         BytesCase{"0102030", {}, "0102030"}, BytesCase{"01 0x02", {}, "0x02"},
                                         BytesCase{"01-02", {}, "01-02"}, BytesCase{"01\r", {}, "01\r"}));

TEST(ParseBytes, ANulByteIsNotASeparator) {
  // The length 8 is given because a constructor reading a C string would stop at the first NUL and
  // keep only "01 ".
  const std::string text("01 \0\0 02", 8);
  std::vector<std::uint8_t> out(text.size());
  const ParsedBytes parsed = parseBytes(text, out.data());
  EXPECT_EQ(parsed.badToken, std::string_view("\0\0", 2));
}

TEST(FormatBytes, UpperCasePairsSeparatedBySingleBlanks) {
  EXPECT_EQ(bytesText(std::vector<std::uint8_t>{0x01, 0x0A, 0xC5, 0xFF, 0x00}), "01 0A C5 FF 00");
  EXPECT_EQ(bytesText(std::vector<std::uint8_t>{0xAB}), "AB");
  EXPECT_EQ(bytesText({}), "");
}

TEST(FormatBytes, EveryByteRoundTripsThroughParse) {
  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  const std::string text = bytesText(all);
  // 256 pairs and 255 blanks make 767 characters, so there is room for 383 bytes; count then trims
  // the buffer to those written.
  std::vector<std::uint8_t> back(text.size() / 2);
  const ParsedBytes parsed = parseBytes(text, back.data());
  ASSERT_TRUE(parsed.ok());
  back.resize(parsed.count);
  EXPECT_EQ(back, all);
}

TEST(CheckFrame, CorrectAndIncorrectWithTheExpectedAndFoundBytes) {
  // The last two bytes are the CRC of those before them, low byte first: C5 CD stands for the
  // value CDC5.
  const CheckResult good = checkFrame(std::vector<std::uint8_t>{1, 3, 0, 0, 0, 10, 0xC5, 0xCD});
  EXPECT_TRUE(good.correct);
  EXPECT_EQ(good.answer, "CRC correct");
  // The same two CRC bytes in the wrong order must fail, and the answer names the expected pair
  // before the found one.
  const CheckResult swapped = checkFrame(std::vector<std::uint8_t>{1, 3, 0, 0, 0, 10, 0xCD, 0xC5});
  EXPECT_FALSE(swapped.correct);
  EXPECT_EQ(swapped.answer, "CRC incorrect : attendu C5 CD, trouv\xc3\xa9 CD C5");
  // Three bytes: one of data and its CRC.
  const std::uint16_t crc = testsupport::referenceCrc16Modbus(std::vector<std::uint8_t>{0x42});
  // The CRC comes from the reference function, so this case does not depend on the code under test
  // for its expected bytes.
  const CheckResult shortest = checkFrame(
      std::vector<std::uint8_t>{0x42, static_cast<std::uint8_t>(crc & 0xFFU), static_cast<std::uint8_t>(crc >> 8U)});
  EXPECT_TRUE(shortest.correct);
  // Only the high byte wrong.
  EXPECT_FALSE(checkFrame(std::vector<std::uint8_t>{1, 3, 0, 0, 0, 10, 0xC5, 0xCE}).correct);
}

TEST(SafeForMessage, KeepsPrintableAsciiAndEscapesEverythingElse) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"0G", "0G"},
      {"\x1b[2J", "\\x1B[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\xc3\xa9\x7f", "\\xC3\\xA9\\x7F"},
      // The backslash is escaped too: A8 DC 5C D0 cannot read as the four
      // characters \xD0 typed after two bytes.
      {"\xa8\xdc\\\xd0", "\\xA8\\xDC\\x5C\\xD0"},
      {"\xa8\xdc\\xD0", "\\xA8\\xDC\\x5CxD0"},
      {std::string(100, 'x'), std::string(40, 'x') + "..."},
      {std::string(40, 'x'), std::string(40, 'x')},
  };
  // With a limit of 40, a text of exactly 40 characters stays whole, while 100 are cut to 40 and
  // marked with three dots that come on top of the limit.
  for (const auto& c : cases) EXPECT_EQ(safeForMessage(c.text, 40), c.shown) << testing::PrintToString(c.text);
}

// This differs from the separators of parseBytes: a carriage return is blank here but a bad token
// there, and a colon is the reverse. Empty text counts as blank.
TEST(IsBlank, OnlyBlanksTabsAndCarriageReturns) {
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r "));
  EXPECT_FALSE(isBlank(" : "));
  EXPECT_FALSE(isBlank(" 0"));
}

}  // namespace
}  // namespace cli
