// Formatted output: a format text of literal characters and fields, applied
// to items in order.
#pragma once

#include <variant>

#include "console/number.hpp"
#include "console/text.hpp"

namespace console {

using FormatItem = std::variant<Number, Text>;

// The format state: the current format text and the scan position in it.
// Rendering an item gives the literal characters up to the next field, the
// item rendered into that field, and the literal characters after it up to
// the following field or the end of the format, where the scan returns to
// the start. The console prints each rendering as print text does.
class Formatter {
public:
  // Takes a new format: RuntimeError 5 when it is empty, longer than 255
  // characters, or holds no field.
  void take(TextView format);

  // Renders one item. RuntimeError 13 for a number meeting a text field or a
  // text meeting a numeric field, 5 for a malformed text field.
  Text render(const FormatItem& item);

  bool hasFormat() const { return !format_.empty(); }

private:
  Text format_;
  std::size_t scan_ = 0;
};

}  // namespace console
