// Formatted output: the fields of a format text and the rendering of items
// into them.
//
// A format text is scanned from left to right. "_" makes the next character
// literal (a "_" at the very end is itself literal). The fields are:
//
//   \ k blanks \   text field of k + 2 positions: the text left-aligned,
//                  padded with blanks and cut to k + 2 characters. A
//                  backslash that is not followed by blanks and a closing
//                  backslash is error 5.
//   !              text field of one position: the text's first character
//                  (a blank for an empty text).
//   &              text field: the whole text.
//   numeric        [+] start body [^^^^[^]] [+|-], where start is "#", ".#",
//                  "**", "$$" or "**$", and body is a run of "#", "," (before
//                  the point only) and at most one ".". Every other character
//                  is literal.
//
// A numeric field is as wide as its format characters. What they mean:
//   #      a digit position.
//   .      the decimal point: as many fraction digits as "#" follow it, the
//          number rounded to them exactly, halves to the even neighbour.
//          An integer part of 0 is shown as "0" when it fits, else left out
//          (".50").
//   +      leading or trailing: a "+" or "-" there for every number.
//   -      trailing: a "-" there for a negative number, a blank otherwise.
//          Without a "+" or trailing "-" a negative number takes one
//          position for a "-" just left of its first digit (or of "$").
//   **     at the start: two more digit positions, and the unused positions
//          on the left filled with "*" instead of blanks.
//   $$     at the start: a "$" just left of the number (after any leading
//          sign), taking one of the two positions; "**$" combines both.
//   ,      left of the point: one more digit position, and the integer part
//          grouped by thousands with ",".
//   ^^^^   exponential form E+dd ("^^^^^": E+ddd). The mantissa has as many
//          integer digits as the field has integer positions, less one kept
//          for the sign when the field has no "+" or trailing "-", and its
//          first digit is the number's first significant digit; it is
//          rounded halves to even. Zero shows as 0.00E+00.
// A number whose rendering is wider than its field is shown as "%" followed
// by that rendering in full, with no padding: 1234567 in "######" gives
// "%1234567". A number rounded to zero shows no minus sign.
#include "console/format.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "console/errors.hpp"

namespace console {

namespace {

struct Field {
  enum class Kind { Numeric, FirstCharacter, WholeText, FixedText };
  Kind kind = Kind::Numeric;
  std::size_t begin = 0;  // first format character of the field
  std::size_t end = 0;    // one past its last
  std::size_t width() const { return end - begin; }

  // Numeric fields.
  bool leadingPlus = false;
  bool trailingPlus = false;
  bool trailingMinus = false;
  bool asteriskFill = false;
  bool dollar = false;
  bool thousands = false;
  bool point = false;
  bool exponential = false;
  int integerPositions = 0;  // digit positions left of the point
  int fractionDigits = 0;
  int exponentDigits = 0;
};

bool at(TextView format, std::size_t i, char c) { return i < format.size() && format[i] == c; }

// Whether a numeric field's start ("#", ".#", "**", "$$") begins at i.
bool startsNumericBody(TextView format, std::size_t i) {
  return at(format, i, '#') || (at(format, i, '.') && at(format, i + 1, '#')) ||
         (at(format, i, '*') && at(format, i + 1, '*')) || (at(format, i, '$') && at(format, i + 1, '$'));
}

// The numeric field starting at i, if one does.
std::optional<Field> numericFieldAt(TextView format, std::size_t i) {
  Field f;
  f.begin = i;
  std::size_t p = i;
  if (at(format, p, '+') && startsNumericBody(format, p + 1)) {
    f.leadingPlus = true;
    ++p;
  }
  if (!startsNumericBody(format, p)) return std::nullopt;
  if (at(format, p, '*') && at(format, p + 1, '*') && at(format, p + 2, '$')) {
    f.asteriskFill = f.dollar = true;
    f.integerPositions = 2;
    p += 3;
  } else if (at(format, p, '*')) {
    f.asteriskFill = true;
    f.integerPositions = 2;
    p += 2;
  } else if (at(format, p, '$')) {
    f.dollar = true;
    f.integerPositions = 1;
    p += 2;
  }
  for (; p < format.size(); ++p) {
    const char c = format[p];
    if (c == '#') {
      ++(f.point ? f.fractionDigits : f.integerPositions);
    } else if (c == ',' && !f.point) {
      f.thousands = true;
      ++f.integerPositions;
    } else if (c == '.' && !f.point) {
      f.point = true;
    } else {
      break;
    }
  }
  if (format.substr(p, 4) == "^^^^") {
    f.exponential = true;
    f.exponentDigits = 2;
    p += 4;
    if (at(format, p, '^')) {
      f.exponentDigits = 3;
      ++p;
    }
  }
  if (!f.leadingPlus && at(format, p, '+')) {
    f.trailingPlus = true;
    ++p;
  } else if (!f.leadingPlus && at(format, p, '-')) {
    f.trailingMinus = true;
    ++p;
  }
  f.end = p;
  return f;
}

// Copies the literal characters of format from pos onto out, up to the next
// field, which it returns; nothing at the end of the format. RuntimeError 5
// for a malformed text field.
std::optional<Field> literalsUpToField(TextView format, std::size_t pos, Text& out) {
  std::size_t i = pos;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '_') {
      out += i + 1 < format.size() ? format[i + 1] : c;
      i += 2;
      continue;
    }
    if (c == '\\') {
      std::size_t j = i + 1;
      while (at(format, j, ' ')) ++j;
      if (!at(format, j, '\\')) throw RuntimeError(kErrorOutOfRange);
      Field f;
      f.kind = Field::Kind::FixedText;
      f.begin = i;
      f.end = j + 1;
      return f;
    }
    if (c == '!' || c == '&') {
      Field f;
      f.kind = c == '!' ? Field::Kind::FirstCharacter : Field::Kind::WholeText;
      f.begin = i;
      f.end = i + 1;
      return f;
    }
    if (auto f = numericFieldAt(format, i)) return f;
    out += c;
    ++i;
  }
  return std::nullopt;
}

// The decimal digits of round(digits × 10^shift), halves to even; "0" for
// zero.
std::string scaledDigits(std::uint64_t digits, std::int64_t shift) {
  if (digits == 0) return "0";
  if (shift >= 0) return std::to_string(digits) + std::string(static_cast<std::size_t>(shift), '0');
  // From 10^20 on the divisor's half exceeds every uint64: the result is 0.
  if (shift < -19) return "0";
  std::uint64_t divisor = 1;
  for (std::int64_t k = 0; k < -shift; ++k) divisor *= 10;
  std::uint64_t quotient = digits / divisor;
  const std::uint64_t remainder = digits % divisor;
  const std::uint64_t half = divisor / 2;
  if (remainder > half || (remainder == half && quotient % 2 == 1)) ++quotient;
  return std::to_string(quotient);
}

Text groupThousands(const Text& digits) {
  Text out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

Text renderNumber(const Number& number, const Field& f) {
  const std::size_t width = f.width();
  const bool hasSignPosition = f.leadingPlus || f.trailingPlus || f.trailingMinus;
  Text integerPart;
  Text fractionPart;
  Text exponentPart;
  bool negative = false;

  if (!f.exponential) {
    std::string scaled = scaledDigits(number.digits, std::int64_t{number.power} + f.fractionDigits);
    negative = number.negative && scaled != "0";
    const auto fraction = static_cast<std::size_t>(f.fractionDigits);
    if (scaled.size() <= fraction) scaled.insert(0, fraction + 1 - scaled.size(), '0');
    integerPart = scaled.substr(0, scaled.size() - fraction);
    fractionPart = scaled.substr(scaled.size() - fraction);
    if (f.thousands) integerPart = groupThousands(integerPart);
  } else {
    int integerDigits = f.integerPositions;
    if (!hasSignPosition && integerDigits > 0) --integerDigits;  // kept for the sign
    int significant = integerDigits + f.fractionDigits;
    if (significant == 0) integerDigits = significant = 1;
    std::string mantissa;
    std::int64_t exponent = 0;
    if (number.digits == 0) {
      mantissa = std::string(static_cast<std::size_t>(significant), '0');
    } else {
      const auto count = static_cast<std::int64_t>(std::to_string(number.digits).size());
      mantissa = scaledDigits(number.digits, significant - count);
      exponent = std::int64_t{number.power} + count - integerDigits;
      if (mantissa.size() > static_cast<std::size_t>(significant)) {  // 9.99 became 10.0
        mantissa.pop_back();
        ++exponent;
      }
      negative = number.negative;
    }
    integerPart = mantissa.substr(0, static_cast<std::size_t>(integerDigits));
    fractionPart = mantissa.substr(static_cast<std::size_t>(integerDigits));
    std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    const auto digits = static_cast<std::size_t>(f.exponentDigits);
    if (magnitude.size() < digits) magnitude.insert(0, digits - magnitude.size(), '0');
    exponentPart = Text(exponent < 0 ? "E-" : "E+") + magnitude;
  }

  // Single characters are appended, not assigned from one-character string
  // literals: with optimisation GCC 12 misreads the concatenation in
  // assemble() below, after `prefix = negative ? "-" : "+"`, as a memcpy
  // whose source and destination overlap (a false -Wrestrict warning from
  // its inlined string code), and -Werror turns that into a failed build.
  Text prefix;
  Text suffix;
  if (f.leadingPlus) {
    prefix += negative ? '-' : '+';
  } else if (f.trailingPlus) {
    suffix += negative ? '-' : '+';
  } else if (f.trailingMinus) {
    suffix += negative ? '-' : ' ';
  } else if (negative) {
    prefix += '-';
  }
  if (f.dollar) prefix += '$';

  const auto assemble = [&](const Text& integer) {
    return prefix + integer + (f.point ? "." + fractionPart : Text()) + exponentPart + suffix;
  };
  Text body = assemble(integerPart);
  if (!f.exponential && f.point && integerPart == "0" && body.size() > width) body = assemble("");
  if (body.size() > width) return "%" + body;
  return Text(width - body.size(), f.asteriskFill ? '*' : ' ') + body;
}

Text renderText(const Text& text, const Field& f) {
  switch (f.kind) {
    case Field::Kind::FirstCharacter:
      return text.empty() ? Text(" ") : text.substr(0, 1);
    case Field::Kind::WholeText:
      return text;
    case Field::Kind::FixedText: {
      Text out = text.substr(0, f.width());
      out.resize(f.width(), ' ');
      return out;
    }
    case Field::Kind::Numeric:
      break;
  }
  throw RuntimeError(kErrorTypeMismatch);
}

}  // namespace

void Formatter::take(TextView format) {
  if (format.empty() || format.size() > kMaxTextLength) throw RuntimeError(kErrorOutOfRange);
  Text ignored;
  if (!literalsUpToField(format, 0, ignored)) throw RuntimeError(kErrorOutOfRange);
  format_ = Text(format);
  scan_ = 0;
}

Text Formatter::render(const FormatItem& item) {
  if (format_.empty()) throw RuntimeError(kErrorOutOfRange);
  Text out;
  std::optional<Field> field = literalsUpToField(format_, scan_, out);
  if (!field) {  // the scan stood at the end: start again
    out.clear();
    field = literalsUpToField(format_, 0, out);
    if (!field) throw RuntimeError(kErrorOutOfRange);
  }
  const bool numericField = field->kind == Field::Kind::Numeric;
  if (const Number* number = std::get_if<Number>(&item)) {
    if (!numericField) throw RuntimeError(kErrorTypeMismatch);
    out += renderNumber(*number, *field);
  } else {
    if (numericField) throw RuntimeError(kErrorTypeMismatch);
    out += renderText(std::get<Text>(item), *field);
  }
  const std::optional<Field> next = literalsUpToField(format_, field->end, out);
  scan_ = next ? next->begin : 0;
  return out;
}

}  // namespace console
