// The console's text operations and the texts it builds for numbers.
#pragma once

#include <cstdint>

#include "console/number.hpp"
#include "console/text.hpp"

namespace console {

// The text print number shows: a sign position ("-" or a blank), the decimal
// digits without leading zeros, one trailing blank. 1 gives " 1 ".
Text numberText(std::int64_t value);

// Hexadecimal text: rounded to nearest (halves to even), must lie in
// -32768..65535 (else RuntimeError 6); negatives as 16-bit two's complement;
// upper-case digits with no leading zeros. -1 gives "FFFF".
Text hexText(const Number& number);
Text hexText(std::int64_t value);

// n blanks.
Text blanks(std::size_t count);

// count copies of the first character of text; RuntimeError 5 for a negative
// count or an empty text.
Text repeatedCharacter(std::int64_t count, TextView text);

// The one-character text of code; RuntimeError 5 outside 0..255.
Text characterText(std::int64_t code);

// The number of characters of text.
std::size_t textLength(TextView text);

// a-z and the seven code page 437 lower-case letters that have an upper-case
// form become upper case; every other code is kept.
Text upperCase(TextView text);

}  // namespace console
