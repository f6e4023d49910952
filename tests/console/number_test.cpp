/*
 * Checks the decimal Number type: reading it from text, rounding it to integers, comparing it and
 * turning it into a double. A Number holds a sign, unsigned digits and a power of ten, so typed
 * decimals stay exact until something rounds them. Two tables of texts drive the parsing and
 * 16-bit rounding tests, the first of them used by two tests. Since equality compares values and
 * not fields, separate tests look at the fields themselves.
 */
#include "console/number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "console/errors.hpp"

namespace console {

// GoogleTest finds this through the namespace of its argument, so it stands outside the unnamed
// namespace. It prints the raw fields: 2.5 may show as +25E-1 or +250E-2, which tells equal values
// apart.
void PrintTo(const Number& n, std::ostream* os) { *os << (n.negative ? "-" : "+") << n.digits << "E" << n.power; }

namespace {

// This has 20 digits, more than the 18 that textToNumber accepts, so it tests the arithmetic
// beyond what parsing can deliver.
constexpr std::uint64_t kMaxDigits = std::numeric_limits<std::uint64_t>::max();

// Fills the fields as given, which allows forms that parsing does not yield, such as a negative
// zero with a power of 5.
Number num(bool negative, std::uint64_t digits, int power) { return Number{negative, digits, power}; }
Number num(std::int64_t value) { return Number::fromInteger(value); }

struct Conversion {
  // A std::string with an explicit length can hold a zero character in the middle. The split
  // literals in the table keep the escapes apart: "\0" directly followed by 12 would be read as
  // the single octal escape \012, and \x1B would swallow the digits after it.
  std::string text;
  // The limits apply to the form as typed, not to the value. Leading zeros count towards the 18
  // digits, so a 1 after 18 zeros gives 0. The power is the exponent less the digits after the
  // point and must lie in -306 to 306: "0.1E307" has power 306 and is kept, while "10E-307" gives
  // 0 although it equals the accepted "1E-306". In the & forms 16 bits are read as signed, so
  // &H8000 is 32768 - 65536 = -32768, and &H10000 gives 0.
  Number expected;
};

// Every conversion example the tool documents, and the limits of each part
// of the conversion.
const Conversion kConversions[] = {
    // Leading blanks, tabs and line feeds are skipped, and nothing else is.
    {"", num(0)},
    {"  12", num(12)},
    {"\t12", num(12)},
    {"\n12", num(12)},
    {" \t\n \n12", num(12)},
    {"\r12", num(0)},
    {std::string("\0"
                 "12",
                 3),
     num(0)},
    {std::string("12\0"
                 "3",
                 4),
     num(12)},
    {"\x1B"
     "12",
     num(0)},
    // The &H, &O, &Q and &B forms, and & with an octal digit: digits valid
    // in the base, a 16-bit value read as signed, 0 above 0xFFFF.
    {"&HFF", num(255)},
    {"&hff", num(255)},
    {"&hFf", num(255)},
    {"&HFFFF", num(-1)},
    {"&H8000", num(-32768)},
    {"&H7FFF", num(32767)},
    {"&H0", num(0)},
    {"&H0000000000FF", num(255)},
    {"&H1Z", num(1)},
    {"&H10000", num(0)},
    {"&HFFFFFFFFFFFFFFFFFFFF", num(0)},
    {"&H", num(0)},
    {"&HG", num(0)},
    {"&H-1", num(0)},
    {"  &H10", num(16)},
    {"&O17", num(15)},
    {"&o17", num(15)},
    {"&Q17", num(15)},
    {"&q17", num(15)},
    {"&17", num(15)},
    {"&0", num(0)},
    {"&177777", num(-1)},
    {"&200000", num(0)},
    {"&178", num(15)},
    {"&8", num(0)},
    {"&X1", num(0)},
    {"& 17", num(0)},
    {"&", num(0)},
    {"&B101", num(5)},
    {"&b101", num(5)},
    {"&B1012", num(5)},
    {"&B2", num(0)},
    {"&B1111111111111111", num(-1)},
    {"&B10000000000000000", num(0)},
    // The decimal form: one optional sign, the mantissa, an optional E or D
    // exponent; the first character that does not fit ends the number.
    {"12abc", num(12)},
    {"abc", num(0)},
    {"2.5", num(false, 25, -1)},
    {"3.5", num(false, 35, -1)},
    {"-2.5", num(true, 25, -1)},
    {"  -12.5", num(true, 125, -1)},
    {"+5", num(5)},
    {"--5", num(0)},
    {"- 5", num(0)},
    {"+-5", num(0)},
    {"-+5", num(0)},
    {"1 2", num(1)},
    {"1,5", num(1)},
    {"1.2.3", num(false, 12, -1)},
    {".5", num(false, 5, -1)},
    {"-.5", num(true, 5, -1)},
    {"5.", num(5)},
    {"007", num(7)},
    {"-0", num(0)},
    {"-0.0", num(0)},
    {"1E3", num(1000)},
    {"1e3", num(1000)},
    {"1D3", num(1000)},
    {"1d3", num(1000)},
    {"1E+3", num(1000)},
    {"1E-3", num(false, 1, -3)},
    {"1.5E1", num(15)},
    {"1E0003", num(1000)},
    {"1 E3", num(1)},
    {"1E 3", num(0)},
    {"12E", num(0)},
    {"12e", num(0)},
    {"12D", num(0)},
    {"12E+", num(0)},
    {"12E-", num(0)},
    {"12Ex", num(0)},
    {"12E3.5", num(12000)},
    {"12.E3", num(12000)},
    {"1E5", num(100000)},
    // What gives 0: no mantissa digit, more than 18 mantissa digits, an
    // exponent letter without a digit, an exponent above 324, a power of ten
    // outside -306..306.
    {".", num(0)},
    {"-", num(0)},
    {"+", num(0)},
    {"-.", num(0)},
    {"E5", num(0)},
    {".E5", num(0)},
    {"123456789012345678", num(123456789012345678)},
    {"1234567890123456789", num(0)},
    {"-1234567890123456789", num(0)},
    {"12345678901234567.8", num(false, 123456789012345678, -1)},
    {"1234567890123456.78", num(false, 123456789012345678, -2)},
    {"1234567890123456.789", num(0)},
    {"000000000000000001", num(1)},
    {"0000000000000000001", num(0)},
    {"0.00000000000000001", num(false, 1, -17)},
    {"0.000000000000000001", num(0)},
    {"1E307", num(0)},
    {"-1E307", num(0)},
    {"10E306", num(false, 10, 306)},
    {"1E306", num(false, 1, 306)},
    {"0.1E307", num(false, 1, 306)},
    {"1E-306", num(false, 1, -306)},
    {"1E-307", num(0)},
    {"0.1E-306", num(0)},
    {"10E-307", num(0)},
    {"10E-306", num(false, 1, -305)},
    {".00000000000000001E323", num(false, 1, 306)},
    {".00000000000000001E324", num(0)},
    {"1E324", num(0)},
    {"1E325", num(0)},
    {"1E-324", num(0)},
    {"1E-325", num(0)},
    {"1E99999999999999999999", num(0)},
    {"1E-99999999999999999999", num(0)},
    {"0E400", num(0)},
    // The value is exact: the typed digits and power of ten, not the
    // nearest double.
    {"2.5000000000000001", num(false, 25000000000000001, -16)},
    {"32767.5", num(false, 327675, -1)},
    {"-32768.5", num(true, 327685, -1)},
};

TEST(TextToNumber, GivesEachDocumentedValue) {
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    // Compares by value, so "12E3" matches 12000 however its digits and power are stored.
    EXPECT_EQ(textToNumber(c.text), c.expected);
  }
}

TEST(TextToNumber, ZeroIsAlwaysTheSameForm) {
  for (const Conversion& c : kConversions) {
    const Number n = textToNumber(c.text);
    // The table serves here as a source of zeros. Equality ignores the sign and power of a zero,
    // so the test above would accept a leftover minus from "-0.0"; only the fields show it.
    if (!n.isZero()) continue;
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_FALSE(n.negative);
    EXPECT_EQ(n.power, 0);
  }
}

TEST(TextToNumber, KeepsTheDigitsAndPowerAsTyped) {
  const Number n = textToNumber("10E306");
  EXPECT_FALSE(n.negative);
  // The typed zero stays in the digits: 10 with power 306, not 1 with power 307. Equality could
  // not tell these apart.
  EXPECT_EQ(n.digits, 10u);
  EXPECT_EQ(n.power, 306);
  const Number m = textToNumber("-2.50");
  EXPECT_TRUE(m.negative);
  EXPECT_EQ(m.digits, 250u);
  EXPECT_EQ(m.power, -2);
}

struct Rounding {
  std::string text;
  std::optional<int> expected;  // empty: error 6
};

// The ends of the range are not symmetric, because halves go to the even neighbour. 32767.5 rounds
// to 32768 and overflows, whereas -32768.5 rounds to -32768 and fits; the slightly larger
// -32768.5000000001 goes to -32769 and fails. "1E307" gives 0 because parsing already refuses it,
// but "10E306" is parsed and then overflows.
const Rounding kRoundings[] = {
    {"", 0},
    {"abc", 0},
    {"  12", 12},
    {"12abc", 12},
    {"1,5", 1},
    {"2.5", 2},
    {"3.5", 4},
    {"-2.5", -2},
    {"-3.5", -4},
    {"0.5", 0},
    {"-0.5", 0},
    {"1.5", 2},
    {"0.49999999999999999", 0},
    {"0.50000000000000001", 1},
    {"2.5000000000000001", 3},
    {"2.4999999999999999", 2},
    {"-2.5000000000000001", -3},
    {"2.6", 3},
    {"-2.6", -3},
    {"&HFF", 255},
    {"&HFFFF", -1},
    {"&H8000", -32768},
    {"32767", 32767},
    {"32767.4999", 32767},
    {"32767.5", std::nullopt},
    {"32768", std::nullopt},
    {"40000", std::nullopt},
    {"-32768", -32768},
    {"-32768.5", -32768},
    {"-32768.5000000001", std::nullopt},
    {"-32769", std::nullopt},
    {"1E4", 10000},
    {"1E5", std::nullopt},
    {"-1E5", std::nullopt},
    {"1E307", 0},
    {"10E306", std::nullopt},
    {"1E-306", 0},
    {"123456789012345678", std::nullopt},
    {".000000000000000001E324", std::nullopt},
};

TEST(RoundToInt16, RoundsHalvesToEvenAndStopsOutsideTheRange) {
  for (const Rounding& r : kRoundings) {
    SCOPED_TRACE("text \"" + r.text + "\"");
    const Number n = textToNumber(r.text);
    if (r.expected) {
      EXPECT_EQ(roundToInt16(n), *r.expected);
    } else {
      try {
        roundToInt16(n);
        // Reached only when no error was raised. It records the failure without leaving the loop,
        // so the remaining cases still run.
        ADD_FAILURE() << "no error";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.error(), kErrorOverflow);
        EXPECT_EQ(e.location(), 0);
      }
    }
  }
}

struct IntegerRounding {
  Number number;
  // Empty when the rounded value lies outside the range. Unlike roundToInt16, roundToInteger
  // reports this through its result and not through an error.
  std::optional<std::int64_t> expected;
};

TEST(RoundToInteger, NeverOverflows) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // These cases sit where 64-bit arithmetic would go wrong. 18446744073709551615 with power -19 is
  // about 1.84 and gives 2; with power -20 it is about 0.18 and gives 0. 922337203685477580 times
  // 10 ends in 800 and fits below the maximum ending in 807, but 922337203685477581 times 10 ends
  // in 810 and does not. The smallest int as a power cannot be negated within int, and the largest
  // would never finish as a useful multiplication.
  const IntegerRounding cases[] = {
      {num(false, kMaxDigits, 306), std::nullopt},
      {num(true, kMaxDigits, 306), std::nullopt},
      {num(false, kMaxDigits, 0), std::nullopt},
      {num(false, kMaxDigits, -306), 0},
      {num(false, kMaxDigits, -20), 0},
      {num(false, kMaxDigits, -19), 2},
      {num(false, 5000000000000000000u, -19), 0},
      {num(false, 15000000000000000000u, -19), 2},
      {num(true, 15000000000000000000u, -19), -2},
      {num(false, 5000000000000000001u, -19), 1},
      {num(false, 9223372036854775807u, 0), kMax},
      {num(false, 9223372036854775808u, 0), std::nullopt},
      {num(true, 9223372036854775808u, 0), kMin},
      {num(true, 9223372036854775809u, 0), std::nullopt},
      {num(false, 922337203685477580u, 1), 9223372036854775800},
      {num(false, 922337203685477581u, 1), std::nullopt},
      {num(false, 1, 19), std::nullopt},
      {num(false, 1, 18), 1000000000000000000},
      {num(false, 1, 20), std::nullopt},
      {num(false, 1, std::numeric_limits<int>::max()), std::nullopt},
      {num(false, 1, std::numeric_limits<int>::min()), 0},
      {num(true, 0, 5), 0},
      {num(false, 5, -1), 0},
      {num(false, 15, -1), 2},
      {num(false, 25, -1), 2},
      {num(true, 35, -1), -4},
  };
  for (const IntegerRounding& c : cases) {
    // Uses PrintTo above, so a failing case shows its digits and power.
    SCOPED_TRACE(testing::PrintToString(c.number));
    EXPECT_EQ(c.number.roundToInteger(kMin, kMax), c.expected);
  }
}

TEST(RoundToInteger, ChecksTheGivenRange) {
  EXPECT_EQ(num(false, 25, -1).roundToInteger(0, 2), 2);
  // The range is checked after rounding: 3.5 becomes 4 and falls outside, while -0.5 in the next
  // line becomes 0 and is inside.
  EXPECT_EQ(num(false, 35, -1).roundToInteger(0, 3), std::nullopt);
  EXPECT_EQ(num(true, 5, -1).roundToInteger(0, 3), 0);
  // Zero gets no exemption from the range.
  EXPECT_EQ(num(0).roundToInteger(1, 3), std::nullopt);
  EXPECT_EQ(num(-1).roundToInteger(0, 3), std::nullopt);
}

TEST(Number, FromInteger) {
  EXPECT_EQ(Number::fromInteger(0), (Number{false, 0, 0}));
  const Number m = Number::fromInteger(std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(m.negative);
  // The magnitude of the smallest int64 is one more than the largest int64, so it fits only the
  // unsigned digits, and negating the value as a signed number would overflow.
  EXPECT_EQ(m.digits, 9223372036854775808u);
  EXPECT_EQ(m.power, 0);
  const Number p = Number::fromInteger(-5);
  EXPECT_TRUE(p.negative);
  EXPECT_EQ(p.digits, 5u);
}

TEST(Number, EqualityComparesValues) {
  // Both sides are 2.5; equality must allow for different powers and not compare field by field.
  EXPECT_EQ(num(false, 25, -1), num(false, 250, -2));
  EXPECT_EQ(num(false, 10, 306), num(false, 1, 307));
  EXPECT_EQ(num(true, 0, 7), num(false, 0, 0));
  EXPECT_NE(num(true, 25, -1), num(false, 25, -1));
  EXPECT_NE(num(false, 25, -1), num(false, 25, -2));
  // A tiny value is still not zero, so equality must not round it away.
  EXPECT_NE(num(false, 0, 0), num(false, 1, -300));
}

TEST(Number, ToDouble) {
  EXPECT_EQ(textToNumber("2.5").toDouble(), 2.5);
  EXPECT_EQ(textToNumber("-12.5").toDouble(), -12.5);
  // One tenth has no exact double, so the result must be the same nearest double that the compiler
  // picks for the literal.
  EXPECT_EQ(textToNumber("0.1").toDouble(), 0.1);
  EXPECT_EQ(textToNumber("1E-3").toDouble(), 0.001);
  EXPECT_EQ(textToNumber("10E306").toDouble(), 1e307);
  EXPECT_EQ(textToNumber("&HFFFF").toDouble(), -1.0);
  EXPECT_EQ(textToNumber("abc").toDouble(), 0.0);
  // The value is close to 1E324, beyond the largest double of about 1.8E308, so it becomes
  // infinity. At the other end, 1E-400 is below the smallest positive double and becomes 0.
  EXPECT_TRUE(std::isinf(num(false, 999999999999999999u, 306).toDouble()));
  EXPECT_EQ(num(false, 1, -400).toDouble(), 0.0);
}

}  // namespace
}  // namespace console
