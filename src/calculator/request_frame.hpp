// The request table shared by the calculator's steps.
#pragma once

#include <array>
#include <cstdint>

#include "console/errors.hpp"

namespace calculator {

// Signed 16-bit entries with indices 0 to 100. Entries 1 to 6 hold the frame:
// slave number, function code, address high and low part, word count high
// and low part. Values are not limited to 0..255.
class RequestFrameTable {
public:
  static constexpr int kFirstIndex = 0;
  static constexpr int kLastIndex = 100;

  // Checked read: RuntimeError 9 outside 0..100.
  std::int16_t at(int index) const {
    if (index < kFirstIndex || index > kLastIndex) throw console::RuntimeError(console::kErrorBadIndex);
    return entries_[static_cast<std::size_t>(index)];
  }
  void set(int index, std::int16_t value) {
    if (index < kFirstIndex || index > kLastIndex) throw console::RuntimeError(console::kErrorBadIndex);
    entries_[static_cast<std::size_t>(index)] = value;
  }

private:
  std::array<std::int16_t, kLastIndex + 1> entries_{};
};

}  // namespace calculator
