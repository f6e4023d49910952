// Numbers typed by the operator, held exactly as decimal digits and a power
// of ten until they are rounded, and the text-to-number conversion.
#pragma once

#include <cstdint>
#include <optional>

#include "console/text.hpp"

namespace console {

// The value (-1 if negative) × digits × 10^power, exactly. Every value the
// text-to-number conversion gives is of this form with at most 18 digits,
// which is finer than a 64-bit binary mantissa: rounding it to an integer
// gives the same result on every platform.
struct Number {
  bool negative = false;
  std::uint64_t digits = 0;
  int power = 0;

  static Number fromInteger(std::int64_t value);

  bool isZero() const { return digits == 0; }
  // The nearest double (for display and checks; never used for rounding).
  double toDouble() const;
  // Rounds to the nearest integer, halves to the even one. Empty when the
  // result would lie outside lo..hi.
  std::optional<std::int64_t> roundToInteger(std::int64_t lo, std::int64_t hi) const;

  // Equal values, whatever their form: 25 × 10^-1 equals 250 × 10^-2, and
  // all zeros are equal.
  friend bool operator==(const Number& a, const Number& b);
};

// The text-to-number conversion: leading blanks, tabs and line feeds skipped,
// &H/&O/&Q/&B and plain decimal forms, 0 for a text with no number. Never
// fails. A zero result is always Number{} (not negative, digits 0, power 0);
// any other result has power in -306..306 and fewer than 10^18 digits.
Number textToNumber(TextView text);

// digits / 10^places for places ≥ 1, rounded to the nearest integer, halves
// to the even one. From 20 places on the value lies below one half (10^20 / 2 exceeds
// every uint64) and the result is 0.
std::uint64_t divideByPowerOfTen(std::uint64_t digits, std::int64_t places);

// Rounds a double to the nearest integer, halves to the even one (for the
// console's tone durations and pause counts).
double roundHalfEven(double x);

// Stores a number into a 16-bit integer: rounded to nearest, halves to even.
// Throws RuntimeError(6) when the result lies outside -32768..32767.
std::int16_t roundToInt16(const Number& number);

}  // namespace console
