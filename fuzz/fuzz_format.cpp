// Formatted output with arbitrary format texts and items.
//
// Checked: taking a format and rendering items raise nothing but errors 5
// and 13; a rendering stays within a bound set by the format, the item and
// the widest number a converted text can give; taking the same format again
// restarts the scan, so the same items render to the same texts, on the
// same formatter as on a fresh one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "console/errors.hpp"
#include "console/format.hpp"
#include "console/number.hpp"
#include "fuzz_check.hpp"

namespace {

using console::FormatItem;
using console::Formatter;
using console::Text;

// Room for the widest numeric rendering: 20 integer digits and a power of
// ten up to 306, the sign and "%".
constexpr std::size_t kNumberRoom = 20 + 306 + 2;

struct Pass {
  bool taken = false;
  std::vector<Text> texts;
  int error = 0;  // of the operation that stopped the pass
  friend bool operator==(const Pass&, const Pass&) = default;
};

int errorOf(const console::RuntimeError& e) {
  FUZZ_REQUIRE(e.location() == 0);
  return e.error();
}

// Takes the format, then renders the items in order until one fails, as the
// console does before a stop.
Pass renderAll(Formatter& formatter, const Text& format, const std::vector<FormatItem>& items) {
  Pass pass;
  try {
    formatter.take(format);
  } catch (const console::RuntimeError& e) {
    pass.error = errorOf(e);
    FUZZ_REQUIRE(pass.error == console::kErrorOutOfRange);
    return pass;
  } catch (...) {
    FUZZ_FAIL("take threw something other than RuntimeError");
  }
  pass.taken = true;
  FUZZ_REQUIRE(!format.empty() && format.size() <= console::kMaxTextLength);
  FUZZ_REQUIRE(formatter.hasFormat());
  for (const FormatItem& item : items) {
    try {
      Text text = formatter.render(item);
      const Text* itemText = std::get_if<Text>(&item);
      const std::size_t bound = format.size() + (itemText ? itemText->size() : kNumberRoom);
      FUZZ_REQUIRE(text.size() <= bound);
      pass.texts.push_back(std::move(text));
    } catch (const console::RuntimeError& e) {
      pass.error = errorOf(e);
      FUZZ_REQUIRE(pass.error == console::kErrorOutOfRange || pass.error == console::kErrorTypeMismatch);
      break;
    } catch (...) {
      FUZZ_FAIL("render threw something other than RuntimeError");
    }
  }
  return pass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Text format = input.ConsumeRandomLengthString(300);
  std::vector<FormatItem> items;
  while (items.size() < 8 && input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 2)) {
      case 0:
        items.emplace_back(console::textToNumber(input.ConsumeRandomLengthString(40)));
        break;
      case 1:
        items.emplace_back(console::Number::fromInteger(input.ConsumeIntegral<std::int64_t>()));
        break;
      default:
        items.emplace_back(Text(input.ConsumeRandomLengthString(300)));
        break;
    }
  }

  // Without a format there is nothing to render into.
  if (!items.empty()) {
    Formatter fresh;
    int error = 0;
    try {
      fresh.render(items.front());
    } catch (const console::RuntimeError& e) {
      error = errorOf(e);
    }
    FUZZ_REQUIRE(error == console::kErrorOutOfRange);
  }

  Formatter formatter;
  const Pass first = renderAll(formatter, format, items);
  if (format.empty() || format.size() > console::kMaxTextLength) FUZZ_REQUIRE(!first.taken);
  const Pass again = renderAll(formatter, format, items);
  FUZZ_REQUIRE(again == first);
  Formatter other;
  FUZZ_REQUIRE(renderAll(other, format, items) == first);
  return 0;
}
