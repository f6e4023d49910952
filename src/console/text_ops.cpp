// The console's text operations and the texts it builds for numbers.
#include "console/text_ops.hpp"

#include <cstdint>
#include <string>

#include "console/errors.hpp"

namespace console {

namespace {

// The decimal digits of a magnitude, "0" for zero.
Text decimalDigits(std::uint64_t magnitude) { return std::to_string(magnitude); }

// The upper-case hexadecimal digits of value, no leading zeros, "0" for zero.
Text hexDigits(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Text out;
  do {
    out.insert(out.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return out;
}

// Lowest and highest value hexadecimal text accepts.
constexpr std::int64_t kHexLowest = -32768;
constexpr std::int64_t kHexHighest = 65535;

}  // namespace

Text numberText(std::int64_t value) {
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  Text text(1, negative ? '-' : ' ');
  text += decimalDigits(magnitude);
  text += ' ';
  return text;
}

Text hexText(const Number& number) {
  const auto value = number.roundToInteger(kHexLowest, kHexHighest);
  if (!value) throw RuntimeError(kErrorOverflow);
  return hexText(*value);
}

Text hexText(std::int64_t value) {
  if (value < kHexLowest || value > kHexHighest) throw RuntimeError(kErrorOverflow);
  // A negative value as its 16-bit two's complement.
  const std::int64_t word = value < 0 ? value + 0x10000 : value;
  return hexDigits(static_cast<std::uint32_t>(word));
}

Text blanks(std::size_t count) { return Text(count, ' '); }

Text repeatedCharacter(std::int64_t count, TextView text) {
  if (count < 0 || text.empty()) throw RuntimeError(kErrorOutOfRange);
  return Text(static_cast<std::size_t>(count), text.front());
}

Text characterText(std::int64_t code) {
  if (code < 0 || code > 255) throw RuntimeError(kErrorOutOfRange);
  return Text(1, charOf(static_cast<std::uint8_t>(code)));
}

std::size_t textLength(TextView text) { return text.size(); }

Text upperCase(TextView text) {
  Text out(text);
  for (char& c : out) {
    const std::uint8_t code = codeOf(c);
    std::uint8_t upper = code;
    if (code >= 'a' && code <= 'z') {
      upper = static_cast<std::uint8_t>(code - 'a' + 'A');
    } else {
      switch (code) {
        case 129:
          upper = 154;
          break;  // ü -> Ü
        case 130:
          upper = 144;
          break;  // é -> É
        case 132:
          upper = 142;
          break;  // ä -> Ä
        case 134:
          upper = 143;
          break;  // å -> Å
        case 135:
          upper = 128;
          break;  // ç -> Ç
        case 148:
          upper = 153;
          break;  // ö -> Ö
        case 164:
          upper = 165;
          break;  // ñ -> Ñ
        default:
          break;
      }
    }
    c = charOf(upper);
  }
  return out;
}

}  // namespace console
