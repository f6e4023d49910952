#include "console/text_ops.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "console/errors.hpp"
#include "console/number.hpp"
#include "support/error_of.hpp"

namespace console {
namespace {

TEST(NumberText, SignPositionDigitsAndATrailingBlank) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {1, " 1 "},
      {0, " 0 "},
      {-1, "-1 "},
      {-5, "-5 "},
      {255, " 255 "},
      {32767, " 32767 "},
      {-32768, "-32768 "},
      {50637, " 50637 "},
      {65536, " 65536 "},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 "},
      {std::numeric_limits<std::int64_t>::max(), " 9223372036854775807 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(numberText(c.value), c.text);
  }
}

TEST(HexText, OfIntegers) {
  const struct {
    std::int64_t value;
    const char* text;  // nullptr: error 6
  } cases[] = {
      {0, "0"},         {7, "7"},        {255, "FF"},      {256, "100"},      {4660, "1234"},
      {43981, "ABCD"},  {50637, "C5CD"}, {65535, "FFFF"},  {-1, "FFFF"},      {-256, "FF00"},
      {-32768, "8000"}, {32767, "7FFF"}, {65536, nullptr}, {-32769, nullptr}, {66047, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.text) {
      EXPECT_EQ(hexText(c.value), c.text);
      EXPECT_EQ(hexText(Number::fromInteger(c.value)), c.text);
    } else {
      EXPECT_EQ(errorOf([&] { hexText(c.value); }), kErrorOverflow);
      EXPECT_EQ(errorOf([&] { hexText(Number::fromInteger(c.value)); }), kErrorOverflow);
    }
  }
}

TEST(HexText, OfNumbersRoundsHalvesToEven) {
  const struct {
    const char* number;
    const char* text;  // nullptr: error 6
  } cases[] = {
      {"2.5", "2"},        {"3.5", "4"},         {"-0.5", "0"},        {"-1.5", "FFFE"},
      {"65535.4", "FFFF"}, {"65535.5", nullptr}, {"-32768.5", "8000"}, {"-32768.6", nullptr},
      {"15.5", "10"},      {"1E307", "0"},       {"10E306", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const Number n = textToNumber(c.number);
    if (c.text) {
      EXPECT_EQ(hexText(n), c.text);
    } else {
      EXPECT_EQ(errorOf([&] { hexText(n); }), kErrorOverflow);
    }
  }
}

TEST(Blanks, GivesThatManyBlanks) {
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(3), "   ");
  EXPECT_EQ(blanks(50), std::string(50, ' '));
}

TEST(RepeatedCharacter, CopiesTheFirstCharacter) {
  EXPECT_EQ(repeatedCharacter(3, "ab"), "aaa");
  EXPECT_EQ(repeatedCharacter(0, "x"), "");
  EXPECT_EQ(repeatedCharacter(2, "\xCD"), "\xCD\xCD");
  EXPECT_EQ(repeatedCharacter(1, std::string(1, '\0')), std::string(1, '\0'));
  EXPECT_EQ(errorOf([] { repeatedCharacter(-1, "x"); }), kErrorOutOfRange);
  EXPECT_EQ(errorOf([] { repeatedCharacter(3, ""); }), kErrorOutOfRange);
  EXPECT_EQ(errorOf([] { repeatedCharacter(0, ""); }), kErrorOutOfRange);
}

TEST(CharacterText, CodesZeroTo255) {
  for (int code = 0; code < 256; ++code) {
    const Text t = characterText(code);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(codeOf(t[0]), code);
  }
  EXPECT_EQ(errorOf([] { characterText(-1); }), kErrorOutOfRange);
  EXPECT_EQ(errorOf([] { characterText(256); }), kErrorOutOfRange);
}

TEST(TextLength, CountsCharacters) {
  EXPECT_EQ(textLength(""), 0u);
  EXPECT_EQ(textLength("CRC 16 calculs "), 15u);
  EXPECT_EQ(textLength(std::string("\0\xFF", 2)), 2u);
}

TEST(UpperCase, EveryCode) {
  const std::map<int, int> kAccented = {{129, 154}, {130, 144}, {132, 142}, {134, 143},
                                        {135, 128}, {148, 153}, {164, 165}};
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    int expected = code;
    if (code >= 'a' && code <= 'z') expected = code - 'a' + 'A';
    if (auto it = kAccented.find(code); it != kAccented.end()) expected = it->second;
    const Text upper = upperCase(Text(1, charOf(static_cast<std::uint8_t>(code))));
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(codeOf(upper[0]), expected);
  }
}

TEST(UpperCase, Examples) {
  EXPECT_EQ(upperCase("s"), "S");
  EXPECT_EQ(upperCase("\x87"), "\x80");  // ç gives Ç
  EXPECT_EQ(upperCase("\x85"), "\x85");  // à stays
  EXPECT_EQ(upperCase("Abc z!"), "ABC Z!");
  EXPECT_EQ(upperCase(""), "");
  EXPECT_EQ(upperCase(std::string("\0s", 2)), std::string("\0S", 2));
}

}  // namespace
}  // namespace console
