// The console's text screen as one value: the cells, the output position
// with its pending scroll, the current attribute and the cursor's
// visibility. Every move goes through moveTo(), which cancels a pending
// scroll, and every character goes through put(), so those rules are kept
// in one place each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/screen.hpp"

namespace console {

class TextScreen {
public:
  // The cells, and the cursor at the output position: what a display shows.
  const Screen& screen() const { return screen_; }
  int row() const { return screen_.cursorRow; }
  int column() const { return screen_.cursorColumn; }
  bool scrollPending() const { return pendingScroll_; }
  std::uint8_t attribute() const { return attribute_; }

  // The rows whose cells may have changed since the last call (all at
  // first), so that a display need look at no other.
  RowSet takeChangedRows() { return std::exchange(changedRows_, RowSet{0}); }

  void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }
  void showCursor(bool visible) { screen_.cursorVisible = visible; }

  // Blanks every cell in the current attribute and moves to row 1, column 1.
  void clear();
  // Moves the output position (row 1..25, column 1..80, not checked here)
  // and cancels a pending scroll: the one way the position changes.
  void moveTo(int row, int column);
  // The fit rule of print text: a text of at most 80 characters that would
  // run past column 80 from the output position starts on the next row.
  void fitOnRow(std::size_t length);
  // Writes one character as print text does: the codes 9 (tab), 10 and 13
  // (line end), 11 (home), 12 (clear) and 28 to 31 (cursor moves) act, and
  // every other code is written as its glyph. The bell (7) is the console's
  // to sound and is written as a glyph here.
  void put(std::uint8_t code);
  // Moves to column 1 of the next row, scrolling rows 1 to 24 from row 24
  // or 25; nothing is written or cleared.
  void lineEnd();
  // Line input's erase: one cell back (from column 1 to column 80 of the
  // row above, not past row 1, column 1; a pending scroll is only
  // cancelled), then a blank there in the current attribute.
  void eraseLeft();

private:
  void writeGlyph(std::uint8_t code);
  // Scrolls rows 1 to 24 up by one and puts the position at row 24, column 1.
  void scrollToLastRow();

  Screen screen_;
  std::uint8_t attribute_ = kDefaultAttribute;
  // The wrap from the last cell of row 24 or 25 waits for the next
  // character: the position stays on that cell until then.
  bool pendingScroll_ = false;
  RowSet changedRows_ = kAllRows;
};

}  // namespace console
