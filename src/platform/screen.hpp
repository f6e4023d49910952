// The 80 × 25 screen of cells, as a plain value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr std::size_t kCellCount = std::size_t{kRows} * std::size_t{kColumns};

// A set of rows: bit 0 is row 1, bit 24 row 25.
using RowSet = std::uint32_t;
inline constexpr RowSet kAllRows = (RowSet{1} << kRows) - 1;
constexpr RowSet rowBit(int row) { return RowSet{1} << (row - 1); }

// Attribute bytes: bits 0-3 foreground, 4-6 background, 7 blink.
inline constexpr std::uint8_t kDefaultAttribute = 0x07;

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = kDefaultAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What the operator sees: every cell, and the text cursor.
struct Screen {
  std::array<Cell, kCellCount> cells{};
  bool cursorVisible = false;
  int cursorRow = 1;     // 1..25
  int cursorColumn = 1;  // 1..80

  // Rows and columns are numbered from 1.
  Cell& at(int row, int column) { return cells[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells[index(row, column)]; }

  friend bool operator==(const Screen&, const Screen&) = default;

private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>(row - 1) * std::size_t{kColumns} + static_cast<std::size_t>(column - 1);
  }
};

}  // namespace console
