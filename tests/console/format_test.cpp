#include "console/format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/errors.hpp"
#include "console/number.hpp"
#include "support/error_of.hpp"
#include "console/text_ops.hpp"

namespace console {
namespace {

const char* const kCrcFormat = "CRC16  = ######  \\    \\";

Number n(const char* text) { return textToNumber(text); }

TEST(Formatter, TheCrcLine) {
  const struct {
    std::int64_t value;
    const char* line;
  } cases[] = {
      {0, "CRC16  =      0  0     "},   {4660, "CRC16  =   4660  1234  "}, {65535, "CRC16  =  65535  FFFF  "},
      {255, "CRC16  =    255  FF    "}, {7, "CRC16  =      7  7     "},    {50637, "CRC16  =  50637  C5CD  "},
      {-1, "CRC16  =     -1  FFFF  "},  {-256, "CRC16  =   -256  FF00  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Formatter f;
    f.take(kCrcFormat);
    const Text number = f.render(Number::fromInteger(c.value));
    EXPECT_EQ(number.size(), 17u);
    EXPECT_EQ(number.substr(0, 9), "CRC16  = ");
    EXPECT_EQ(number.substr(15), "  ");
    const Text text = f.render(hexText(c.value));
    EXPECT_EQ(text.size(), 6u);
    EXPECT_EQ(number + text, c.line);
  }
}

TEST(Formatter, TheCrcLineOf65536ShowsTheNumberBeforeTheHexTextFails) {
  Formatter f;
  f.take(kCrcFormat);
  EXPECT_EQ(f.render(Number::fromInteger(65536)), "CRC16  =  65536  ");
  EXPECT_EQ(errorOf([] { hexText(65536); }), kErrorOverflow);
}

TEST(Formatter, MoreItemsThanFieldsReuseTheFormat) {
  Formatter f;
  f.take(kCrcFormat);
  EXPECT_EQ(f.render(Number::fromInteger(1)), "CRC16  =      1  ");
  EXPECT_EQ(f.render(Text("1")), "1     ");
  EXPECT_EQ(f.render(Number::fromInteger(2)), "CRC16  =      2  ");
  EXPECT_EQ(f.render(Text("ABCDEFGH")), "ABCDEF");

  f.take("A## B\\ \\C");
  EXPECT_EQ(f.render(Number::fromInteger(1)), "A 1 B");
  EXPECT_EQ(f.render(Text("xy")), "xy C");
  EXPECT_EQ(f.render(Number::fromInteger(2)), "A 2 B");
  EXPECT_EQ(f.render(Text("z")), "z  C");

  f.take("X##");
  EXPECT_EQ(f.render(Number::fromInteger(1)), "X 1");
  EXPECT_EQ(f.render(Number::fromInteger(2)), "X 2");
}

TEST(Formatter, TakingAFormatStartsTheScanAgain) {
  Formatter f;
  f.take(kCrcFormat);
  EXPECT_EQ(f.render(Number::fromInteger(1)), "CRC16  =      1  ");
  f.take(kCrcFormat);
  EXPECT_EQ(f.render(Number::fromInteger(2)), "CRC16  =      2  ");
}

struct Rendering {
  std::string format;
  FormatItem item;
  std::string expected;
};

// One item into a format's first field, with the literals around it.
TEST(Formatter, Fields) {
  const std::vector<Rendering> cases = {
      // Numeric fields of "#" only.
      {"######", n("0"), "     0"},
      {"######", n("7"), "     7"},
      {"######", n("65535"), " 65535"},
      {"######", n("-256"), "  -256"},
      {"######", n("-32768"), "-32768"},
      {"######", n("2.5"), "     2"},
      {"######", n("3.5"), "     4"},
      {"######", n("-0.4"), "     0"},
      {"######", n("2.5000000000000001"), "     3"},
      {"#", n("5"), "5"},
      {"#", n("-5"), "%-5"},
      {"##", n("100"), "%100"},
      {"######", n("1234567"), "%1234567"},
      {"######", n("-123456"), "%-123456"},
      // The other characters a run holds are positions and nothing more.
      {"##.##", n("3.5"), "    4"},
      {".##", n("-12"), "-12"},
      {"#,###", n("1234"), " 1234"},
      {"#+-*$,^", n("-9"), "     -9"},
      {"##^^^", n("5"), "    5"},
      {"##.##,", n("5"), "     5"},
      // Text fields.
      {"\\  \\", Text("ab"), "ab  "},
      {"\\  \\", Text("abcdef"), "abcd"},
      {"\\  \\", Text(""), "    "},
      {"\\\\", Text("abc"), "ab"},
      // Literals.
      {"_#_!##", n("5"), "#! 5"},
      {"__##", n("5"), "_ 5"},
      {"_\\##", n("5"), "\\ 5"},
      {"## x_", n("5"), " 5 x_"},
      {"a.b ##", n("5"), "a.b  5"},
      {"$5 ##", n("5"), "$5  5"},
      {"*x##", n("5"), "*x 5"},
      {"x+y ##", n("5"), "x+y  5"},
      {"-##", n("5"), "- 5"},
      {"+##", n("5"), "+ 5"},
      {"[&] !##", n("5"), "[&] ! 5"},
      {"Total: ### EUR", n("42"), "Total:  42 EUR"},
  };
  for (const Rendering& c : cases) {
    SCOPED_TRACE("format \"" + c.format + "\", expected \"" + c.expected + "\"");
    Formatter f;
    f.take(c.format);
    EXPECT_EQ(f.render(c.item), c.expected);
  }
}

TEST(Formatter, AnOverflowingNumberIsShownInFull) {
  Formatter f;
  f.take("######");
  const Text shown = f.render(n("10E306"));
  EXPECT_EQ(shown, "%1" + std::string(307, '0'));
}

TEST(Formatter, FormatErrors) {
  const struct {
    std::string format;
    int error;
  } cases[] = {
      {"", kErrorOutOfRange},
      {"abc", kErrorOutOfRange},
      {"_#", kErrorOutOfRange},
      {".", kErrorOutOfRange},
      {"$*+-,^", kErrorOutOfRange},
      {"\\ x\\", kErrorOutOfRange},
      {"\\  ", kErrorOutOfRange},
      {"ab \\", kErrorOutOfRange},
      {"\\x\\ ##", kErrorOutOfRange},
      {std::string(254, 'x') + "#", 0},
      {std::string(255, 'x') + "#", kErrorOutOfRange},
      {"##", 0},
      {"## \\x", 0},  // the malformed field is met while rendering
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("format \"" + c.format + "\"");
    Formatter f;
    EXPECT_EQ(errorOf([&] { f.take(c.format); }), c.error);
    EXPECT_EQ(f.hasFormat(), c.error == 0);
  }
}

TEST(Formatter, AMalformedTextFieldFoundWhileRenderingIsError5) {
  Formatter f;
  f.take("## \\x");
  EXPECT_EQ(errorOf([&] { f.render(n("5")); }), kErrorOutOfRange);
}

TEST(Formatter, RenderingWithoutAFormatIsError5) {
  Formatter f;
  EXPECT_FALSE(f.hasFormat());
  EXPECT_EQ(errorOf([&] { f.render(n("5")); }), kErrorOutOfRange);
}

TEST(Formatter, ItemsMustMatchTheirFields) {
  const struct {
    std::string format;
    FormatItem item;
  } cases[] = {
      {"##", Text("1")}, {".#", Text("1")}, {"#$", Text("1")}, {"\\  \\", n("1")}, {"\\\\", n("1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("format \"" + c.format + "\"");
    Formatter f;
    f.take(c.format);
    EXPECT_EQ(errorOf([&] { f.render(c.item); }), kErrorTypeMismatch);
  }
}

TEST(Formatter, AMismatchLeavesTheScanWhereItWas) {
  Formatter f;
  f.take(kCrcFormat);
  EXPECT_EQ(errorOf([&] { f.render(Text("0")); }), kErrorTypeMismatch);
  EXPECT_EQ(f.render(Number::fromInteger(3)), "CRC16  =      3  ");
  EXPECT_EQ(errorOf([&] { f.render(Number::fromInteger(3)); }), kErrorTypeMismatch);
  EXPECT_EQ(f.render(Text("3")), "3     ");
}

TEST(Formatter, AFailedTakeKeepsTheFormerFormat) {
  Formatter f;
  f.take(kCrcFormat);
  EXPECT_EQ(errorOf([&] { f.take("abc"); }), kErrorOutOfRange);
  EXPECT_EQ(f.render(Number::fromInteger(3)), "CRC16  =      3  ");
}

}  // namespace
}  // namespace console
