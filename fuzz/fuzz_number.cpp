// Text-to-number conversion and the rounding of its result into a 16-bit
// integer, on arbitrary texts.
//
// Checked: the conversion never throws and always gives a number in its
// canonical form; the rounding throws nothing but error 6; rounding agrees
// with the wide integer rounding, with the number's nearest double, with
// its mirror image, and, for short plain decimal texts and the &-forms,
// with values computed here by the C library.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "console/errors.hpp"
#include "console/number.hpp"
#include "fuzz_check.hpp"

namespace {

using console::Number;

constexpr std::uint64_t kDigitsLimit = 1'000'000'000'000'000'000ULL;  // 10^18
constexpr int kPowerLimit = 306;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view withoutLeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return text.substr(i);
}

void checkCanonical(const Number& n) {
  if (n.digits == 0) {
    FUZZ_REQUIRE(!n.negative && n.power == 0);
  } else {
    FUZZ_REQUIRE(n.power >= -kPowerLimit && n.power <= kPowerLimit);
    FUZZ_REQUIRE(n.digits < kDigitsLimit);
  }
}

// roundToInt16's result, or nothing when it stopped with error 6.
std::optional<std::int16_t> roundedOrOverflow(const Number& n) {
  try {
    return console::roundToInt16(n);
  } catch (const console::RuntimeError& e) {
    FUZZ_REQUIRE(e.error() == console::kErrorOverflow && e.location() == 0);
  } catch (...) {
    FUZZ_FAIL("roundToInt16 threw something other than RuntimeError");
  }
  return std::nullopt;
}

void checkRounding(const Number& n) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::optional<std::int16_t> rounded = roundedOrOverflow(n);
  const std::optional<std::int64_t> narrow = n.roundToInteger(-32768, 32767);
  const std::optional<std::int64_t> wide = n.roundToInteger(kMin, kMax);

  FUZZ_REQUIRE(rounded.has_value() == narrow.has_value());
  if (rounded) FUZZ_REQUIRE(*rounded == *narrow);
  // The narrow range only cuts the wide result.
  if (wide && *wide >= -32768 && *wide <= 32767) {
    FUZZ_REQUIRE(narrow && *narrow == *wide);
  } else {
    FUZZ_REQUIRE(!narrow);
  }

  const double approx = n.toDouble();
  if (wide) {
    // The nearest integer lies within a half of the value (plus the
    // double's own rounding).
    const double gap = std::fabs(approx - static_cast<double>(*wide));
    FUZZ_REQUIRE(gap <= 0.5 + std::fabs(approx) * 1e-15);
    // Halves go to the even neighbour, so the mirror image rounds to the
    // mirrored integer.
    if (n.digits != 0 && *wide != kMin) {
      Number mirror = n;
      mirror.negative = !n.negative;
      const std::optional<std::int64_t> mirrored = mirror.roundToInteger(kMin, kMax);
      FUZZ_REQUIRE(mirrored && *mirrored == -*wide);
    }
  } else {
    FUZZ_REQUIRE(std::fabs(approx) >= 9.2e18);
  }
}

// A plain decimal text made only of what the conversion reads: optional
// blanks, sign, digits with at most one point, an exponent of at most three
// digits, and nothing after. The text for strtold (exponent letter E), its
// mantissa digit count and the power of ten it applies.
struct PlainDecimal {
  std::string forStrtold;
  int mantissaDigits = 0;
  int power = 0;
};

std::optional<PlainDecimal> plainDecimal(std::string_view text) {
  if (text.size() > 40) return std::nullopt;
  const std::string_view rest = withoutLeadingBlanks(text);
  PlainDecimal d;
  std::size_t i = 0;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) d.forStrtold += rest[i++];
  int fractionDigits = 0;
  bool point = false;
  for (; i < rest.size() && (isDigit(rest[i]) || (rest[i] == '.' && !point)); ++i) {
    if (rest[i] == '.') {
      point = true;
    } else {
      ++d.mantissaDigits;
      if (point) ++fractionDigits;
    }
    d.forStrtold += rest[i];
  }
  if (d.mantissaDigits == 0) return std::nullopt;
  int exponent = 0;
  if (i < rest.size()) {
    const char letter = rest[i++];
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return std::nullopt;
    d.forStrtold += 'E';
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
      negative = rest[i] == '-';
      d.forStrtold += rest[i++];
    }
    const std::size_t first = i;
    for (; i < rest.size() && isDigit(rest[i]); ++i) {
      if (i - first == 3) return std::nullopt;
      exponent = exponent * 10 + (rest[i] - '0');
      d.forStrtold += rest[i];
    }
    if (i == first || i != rest.size()) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  d.power = exponent - fractionDigits;
  return d;
}

void checkPlainDecimal(const PlainDecimal& d, const Number& n) {
  if (d.mantissaDigits > 18 || d.power < -kPowerLimit || d.power > kPowerLimit) {
    FUZZ_REQUIRE(n.isZero());
    return;
  }
  const long double value = std::strtold(d.forStrtold.c_str(), nullptr);
  if (value == 0.0L) {
    FUZZ_REQUIRE(n.isZero());
    return;
  }
  FUZZ_REQUIRE(!n.isZero() && n.negative == (value < 0.0L));
  if (std::fabs(value) < 1e300L) {
    const long double approx = static_cast<long double>(n.toDouble());
    FUZZ_REQUIRE(std::fabs(approx - value) <= std::fabs(value) * 1e-15L);
  }
  const std::optional<std::int16_t> rounded = roundedOrOverflow(n);
  if (std::fabs(value) >= 1e6L) {
    FUZZ_REQUIRE(!rounded);
    return;
  }
  // With at most 18 mantissa digits a value that is not a half lies at
  // least 0.5 × 10^-k from one (k fraction digits), farther than the long
  // double's relative error of 2^-64 can carry it: the long double is on
  // the same side of the half as the value, and on it only for an exact
  // half, which goes to the even neighbour.
  const long double below = std::floor(value);
  const long double half = below + 0.5L;
  long double nearest = value < half ? below : below + 1.0L;
  if (value == half && std::fmod(below, 2.0L) == 0.0L) nearest = below;
  if (nearest >= -32768.0L && nearest <= 32767.0L) {
    FUZZ_REQUIRE(rounded && static_cast<long double>(*rounded) == nearest);
  } else {
    FUZZ_REQUIRE(!rounded);
  }
}

// The &-forms: the base letter, then the longest run of valid digits read
// as an unsigned 16-bit value taken as signed; 0 without a digit or above
// 0xFFFF.
void checkRadix(std::string_view afterAmpersand, const Number& n) {
  const char letter = afterAmpersand.empty() ? '\0' : afterAmpersand[0];
  int base = 8;
  std::size_t i = 1;
  if (letter == 'H' || letter == 'h') {
    base = 16;
  } else if (letter == 'B' || letter == 'b') {
    base = 2;
  } else if (letter != 'O' && letter != 'o' && letter != 'Q' && letter != 'q') {
    i = 0;  // base 8, and the letter is the first digit
  }
  const char* first = afterAmpersand.data() + i;
  const char* last = afterAmpersand.data() + afterAmpersand.size();
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, base);
  std::int64_t expected = 0;
  if (end != first && ec == std::errc() && value <= 0xFFFF) {
    expected = value >= 0x8000 ? static_cast<std::int64_t>(value) - 0x10000 : static_cast<std::int64_t>(value);
  }
  FUZZ_REQUIRE(n == Number::fromInteger(expected));
  FUZZ_REQUIRE(n.power == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1024) return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);

  Number n;
  try {
    n = console::textToNumber(text);
  } catch (...) {
    FUZZ_FAIL("textToNumber threw");
  }
  checkCanonical(n);
  checkRounding(n);

  const std::string_view rest = withoutLeadingBlanks(text);
  if (!rest.empty() && rest.front() == '&') {
    checkRadix(rest.substr(1), n);
  } else if (const std::optional<PlainDecimal> d = plainDecimal(text)) {
    checkPlainDecimal(*d, n);
  }
  return 0;
}
