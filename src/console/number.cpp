// Exact decimal numbers, the text-to-number conversion and the rounding of a
// number into a 16-bit integer. No floating point takes part in the
// conversion or in any rounding, so the results are the same everywhere.
#include "console/number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "console/errors.hpp"

namespace console {

namespace {

// 10^k for k in 0..19 (10^19 is the last power of ten a uint64 holds).
constexpr std::uint64_t powerOfTen(int k) {
  std::uint64_t p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// The signed value of a magnitude, when it lies in lo..hi.
std::optional<std::int64_t> signedInRange(bool negative, std::uint64_t magnitude, std::int64_t lo, std::int64_t hi) {
  constexpr auto kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::int64_t value = 0;
  if (!negative || magnitude == 0) {
    if (magnitude > kMaxPositive) return std::nullopt;
    value = static_cast<std::int64_t>(magnitude);
  } else {
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    value = magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(magnitude);
  }
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

// The value of character c as a digit of the &-forms (0-9, then A-Z or a-z
// as 10 to 35), or -1.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The &-forms, text starting just after the "&".
Number radixNumber(TextView text) {
  std::size_t i = 0;
  int base = 8;
  if (i < text.size()) {
    switch (text[i]) {
      case 'H':
      case 'h':
        base = 16;
        ++i;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        base = 8;
        ++i;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++i;
        break;
      default:
        break;  // base 8, and this character is the first digit
    }
  }
  std::uint32_t value = 0;
  bool anyDigit = false;
  for (; i < text.size(); ++i) {
    const int d = digitValue(text[i]);
    if (d < 0 || d >= base) break;
    anyDigit = true;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    if (value > 0xFFFF) return Number{};
  }
  if (!anyDigit) return Number{};
  // The unsigned 16-bit value read as signed.
  const std::int64_t asSigned =
      value >= 0x8000 ? static_cast<std::int64_t>(value) - 0x10000 : static_cast<std::int64_t>(value);
  return Number::fromInteger(asSigned);
}

// Most mantissa digits a number may have; leading zeros and fraction digits
// count.
constexpr int kMaxMantissaDigits = 18;
// An exponent whose magnitude exceeds this gives 0, whatever its sign. (This
// never decides anything the power limit below does not already decide: with
// at most 18 fraction digits an exponent beyond ±324 always applies a power
// of ten beyond ±306. It bounds the exponent while it is read.)
constexpr int kMaxExponent = 324;
// The power of ten applied (exponent minus fraction digits) must lie in
// -kMaxPower..kMaxPower.
constexpr int kMaxPower = 306;

// The decimal form, text starting at the optional sign.
Number decimalNumber(TextView text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t digits = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  bool seenPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isDecimalDigit(c)) {
      if (++digitCount > kMaxMantissaDigits) return Number{};
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (seenPoint) ++fractionDigits;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (digitCount == 0) return Number{};

  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool exponentNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponentNegative = text[i] == '-';
      ++i;
    }
    if (i >= text.size() || !isDecimalDigit(text[i])) return Number{};
    for (; i < text.size() && isDecimalDigit(text[i]); ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      if (exponent > kMaxExponent) return Number{};
    }
    if (exponentNegative) exponent = -exponent;
  }

  const int power = exponent - fractionDigits;
  if (power < -kMaxPower || power > kMaxPower) return Number{};
  if (digits == 0) return Number{};
  return Number{negative, digits, power};
}

}  // namespace

double roundHalfEven(double x) {
  const double floor = std::floor(x);
  const double diff = x - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

Number Number::fromInteger(std::int64_t value) {
  Number n;
  n.negative = value < 0;
  n.digits = n.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return n;
}

double Number::toDouble() const {
  if (digits == 0) return 0.0;
  const std::string text = std::to_string(digits) + "e" + std::to_string(power);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    value = power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::optional<std::int64_t> Number::roundToInteger(std::int64_t lo, std::int64_t hi) const {
  if (digits == 0) return signedInRange(false, 0, lo, hi);
  const std::int64_t p = power;
  if (p >= 0) {
    // digits × 10^p; anything from 10^20 up lies outside every int64 range.
    if (p > 19) return std::nullopt;
    std::uint64_t magnitude = digits;
    for (std::int64_t k = 0; k < p; ++k) {
      if (magnitude > std::numeric_limits<std::uint64_t>::max() / 10) return std::nullopt;
      magnitude *= 10;
    }
    return signedInRange(negative, magnitude, lo, hi);
  }
  return signedInRange(negative, divideByPowerOfTen(digits, -p), lo, hi);
}

std::uint64_t divideByPowerOfTen(std::uint64_t digits, std::int64_t places) {
  if (places > 19) return 0;
  const std::uint64_t divisor = powerOfTen(static_cast<int>(places));
  std::uint64_t quotient = digits / divisor;
  const std::uint64_t remainder = digits % divisor;
  const std::uint64_t half = divisor / 2;  // exact: divisor is even
  if (remainder > half || (remainder == half && quotient % 2 == 1)) ++quotient;
  return quotient;
}

bool operator==(const Number& a, const Number& b) {
  // Equal values, whatever their form: 25 × 10^-1 equals 250 × 10^-2, and
  // every zero equals every other.
  if (a.digits == 0 || b.digits == 0) return a.digits == b.digits;
  if (a.negative != b.negative) return false;
  std::uint64_t da = a.digits;
  std::uint64_t db = b.digits;
  std::int64_t pa = a.power;
  std::int64_t pb = b.power;
  while (da % 10 == 0) {
    da /= 10;
    ++pa;
  }
  while (db % 10 == 0) {
    db /= 10;
    ++pb;
  }
  return da == db && pa == pb;
}

Number textToNumber(TextView text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  const TextView rest = text.substr(i);
  if (!rest.empty() && rest.front() == '&') return radixNumber(rest.substr(1));
  return decimalNumber(rest);
}

std::int16_t roundToInt16(const Number& number) {
  const auto value =
      number.roundToInteger(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
  if (!value) throw RuntimeError(kErrorOverflow);
  return static_cast<std::int16_t>(*value);
}

}  // namespace console
