#include "console/text_screen.hpp"

#include <algorithm>

namespace console {
namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCodeHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kCodeRight = 28;
constexpr std::uint8_t kCodeLeft = 29;
constexpr std::uint8_t kCodeUp = 30;
constexpr std::uint8_t kCodeDown = 31;
constexpr std::uint8_t kBlank = ' ';

// Rows 1 to 24 scroll; row 25 never does.
constexpr int kLastScrollingRow = 24;

}  // namespace

void TextScreen::clear() {
  screen_.cells.fill(Cell{kBlank, attribute_});
  changedRows_ = kAllRows;
  moveTo(1, 1);
}

void TextScreen::moveTo(int row, int column) {
  screen_.cursorRow = row;
  screen_.cursorColumn = column;
  pendingScroll_ = false;
}

void TextScreen::fitOnRow(std::size_t length) {
  // With a scroll pending the text starts at column 1 anyway.
  const int start = pendingScroll_ ? 1 : column();
  if (length <= static_cast<std::size_t>(kColumns) && start + static_cast<int>(length) - 1 > kColumns) lineEnd();
}

void TextScreen::put(std::uint8_t code) {
  switch (code) {
    case kTab:
      do {
        writeGlyph(kBlank);
      } while (!pendingScroll_ && column() % 8 != 1);
      return;
    case kLineFeed:
    case kReturn:
      lineEnd();
      return;
    case kCodeHome:
      moveTo(1, 1);
      return;
    case kFormFeed:
      clear();
      return;
    case kCodeRight:
      moveTo(row(), std::min(column() + 1, kColumns));
      return;
    case kCodeLeft:
      moveTo(row(), std::max(column() - 1, 1));
      return;
    case kCodeUp:
      moveTo(std::max(row() - 1, 1), column());
      return;
    case kCodeDown:
      moveTo(row() < kLastScrollingRow ? row() + 1 : row(), column());
      return;
    default:
      writeGlyph(code);
  }
}

void TextScreen::writeGlyph(std::uint8_t code) {
  if (pendingScroll_) scrollToLastRow();
  screen_.at(row(), column()) = Cell{code, attribute_};
  changedRows_ |= rowBit(row());
  if (column() < kColumns) {
    moveTo(row(), column() + 1);
  } else if (row() < kLastScrollingRow) {
    moveTo(row() + 1, 1);
  } else {
    // The wrap from row 24 or 25 scrolls, but only once another character
    // comes: the position stays on the last cell until then.
    pendingScroll_ = true;
  }
}

void TextScreen::lineEnd() {
  if (pendingScroll_) scrollToLastRow();
  if (row() >= kLastScrollingRow) {
    scrollToLastRow();
  } else {
    moveTo(row() + 1, 1);
  }
}

void TextScreen::eraseLeft() {
  if (pendingScroll_) {
    moveTo(row(), column());
  } else if (column() > 1) {
    moveTo(row(), column() - 1);
  } else if (row() > 1) {
    moveTo(row() - 1, kColumns);
  }
  screen_.at(row(), column()) = Cell{kBlank, attribute_};
  changedRows_ |= rowBit(row());
}

void TextScreen::scrollToLastRow() {
  // Rows 2 to 24 move up to rows 1 to 23; row 24 is blanked; row 25 stays.
  constexpr std::ptrdiff_t kRow = kColumns;
  constexpr std::ptrdiff_t kScrollEnd = std::ptrdiff_t{kLastScrollingRow} * kRow;
  auto& cells = screen_.cells;
  std::copy(cells.begin() + kRow, cells.begin() + kScrollEnd, cells.begin());
  std::fill(cells.begin() + (kScrollEnd - kRow), cells.begin() + kScrollEnd, Cell{kBlank, attribute_});
  changedRows_ |= rowBit(kLastScrollingRow + 1) - 1;  // rows 1 to 24
  moveTo(kLastScrollingRow, 1);
}

}  // namespace console
