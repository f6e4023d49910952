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
//   numeric        a run of "#", begun by a "#" or by a "." that a "#"
//                  follows. The run also takes in the characters
//                  . + - * $ , ^ that stand in it, each one more position;
//                  the tool's one format holds none of them and they change
//                  nothing else. The number, rounded to an integer (halves
//                  to the even one), is right-aligned in the positions with
//                  blanks on the left; a negative one takes a position for
//                  "-" just left of its first digit, and one rounded to zero
//                  shows no "-".
// A number wider than its field is shown as "%" followed by it in full, with
// no padding: 1234567 in "######" gives "%1234567".
#include "console/format.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/errors.hpp"
#include "console/number.hpp"

namespace console {

namespace {

struct Field {
  enum class Kind { Numeric, Text };
  Kind kind = Kind::Numeric;
  std::size_t begin = 0;  // first format character of the field
  std::size_t end = 0;    // one past its last
  std::size_t width() const { return end - begin; }
};

bool at(TextView format, std::size_t i, char c) { return i < format.size() && format[i] == c; }

// The numeric field starting at i, if one does.
std::optional<Field> numericFieldAt(TextView format, std::size_t i) {
  if (!at(format, i, '#') && !(at(format, i, '.') && at(format, i + 1, '#'))) return std::nullopt;
  constexpr std::string_view kInARun = "#.+-*$,^";
  std::size_t end = i;
  while (end < format.size() && kInARun.find(format[end]) != std::string_view::npos) ++end;
  return Field{Field::Kind::Numeric, i, end};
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
      return Field{Field::Kind::Text, i, j + 1};
    }
    if (auto f = numericFieldAt(format, i)) return f;
    out += c;
    ++i;
  }
  return std::nullopt;
}

// The decimal digits of the number rounded to an integer, halves to even;
// "0" for zero.
std::string integerDigits(const Number& number) {
  if (number.digits == 0) return "0";
  if (number.power >= 0)
    return std::to_string(number.digits) + std::string(static_cast<std::size_t>(number.power), '0');
  return std::to_string(divideByPowerOfTen(number.digits, -std::int64_t{number.power}));
}

Text renderNumber(const Number& number, const Field& f) {
  const std::string digits = integerDigits(number);
  Text body;
  if (number.negative && digits != "0") body += '-';
  body += digits;
  if (body.size() > f.width()) return "%" + body;
  return Text(f.width() - body.size(), ' ') + body;
}

Text renderText(const Text& text, const Field& f) {
  Text out = text.substr(0, f.width());
  out.resize(f.width(), ' ');
  return out;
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
