#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace console {
namespace {

// Rows 1 to 25 start with A to Y; the last cell of row 24 is written last,
// so the wrap from it is left pending.
TextScreen pendingAtTheEndOfRow24() {
  TextScreen s;
  for (int r = 1; r <= kRows; ++r) {
    s.moveTo(r, 1);
    s.put(static_cast<std::uint8_t>('A' + r - 1));
  }
  s.moveTo(24, 80);
  s.put('Z');
  return s;
}

char codeAt(const TextScreen& s, int row, int column) { return static_cast<char>(s.screen().at(row, column).code); }

TEST(TextScreen, TheScreenCarriesTheOutputPosition) {
  TextScreen s;
  s.moveTo(5, 79);
  s.put('a');
  s.put('b');  // the last cell of row 5: the position wraps to row 6
  EXPECT_EQ(s.screen().cursorRow, 6);
  EXPECT_EQ(s.screen().cursorColumn, 1);
  s.eraseLeft();
  EXPECT_EQ(s.screen().cursorRow, 5);
  EXPECT_EQ(s.screen().cursorColumn, 80);
  EXPECT_EQ(codeAt(s, 5, 80), ' ');
}

TEST(TextScreen, ThePendingScrollWaitsForTheNextCharacter) {
  TextScreen s = pendingAtTheEndOfRow24();
  EXPECT_TRUE(s.scrollPending());
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.column(), 80);
  EXPECT_EQ(codeAt(s, 1, 1), 'A');
  s.put('W');
  EXPECT_FALSE(s.scrollPending());
  EXPECT_EQ(codeAt(s, 1, 1), 'B');
  EXPECT_EQ(codeAt(s, 23, 80), 'Z');
  EXPECT_EQ(codeAt(s, 24, 1), 'W');
  EXPECT_EQ(codeAt(s, 25, 1), 'Y');
}

TEST(TextScreen, ALineEndDoesThePendingScrollAndItsOwn) {
  TextScreen s = pendingAtTheEndOfRow24();
  s.lineEnd();
  EXPECT_EQ(codeAt(s, 1, 1), 'C');
  EXPECT_EQ(codeAt(s, 22, 80), 'Z');
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.column(), 1);
  EXPECT_FALSE(s.scrollPending());
}

// Each move cancels the pending scroll, so the next character is written
// where the move left the position, with nothing scrolled.
TEST(TextScreen, EveryMoveCancelsThePendingScroll) {
  struct Move {
    const char* name;
    std::function<void(TextScreen&)> apply;
    int row;
    int column;
  };
  const Move moves[] = {
      {"moveTo", [](TextScreen& s) { s.moveTo(3, 7); }, 3, 7},
      {"home", [](TextScreen& s) { s.put(11); }, 1, 1},
      {"right at the edge", [](TextScreen& s) { s.put(28); }, 24, 80},
      {"left", [](TextScreen& s) { s.put(29); }, 24, 79},
      {"up", [](TextScreen& s) { s.put(30); }, 23, 80},
      {"down, never into row 25", [](TextScreen& s) { s.put(31); }, 24, 80},
      {"erase", [](TextScreen& s) { s.eraseLeft(); }, 24, 80},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    TextScreen s = pendingAtTheEndOfRow24();
    move.apply(s);
    EXPECT_FALSE(s.scrollPending());
    EXPECT_EQ(s.row(), move.row);
    EXPECT_EQ(s.column(), move.column);
    s.put('!');
    EXPECT_EQ(codeAt(s, move.row, move.column), '!');
    EXPECT_EQ(codeAt(s, 1, 1), move.row == 1 ? '!' : 'A');  // nothing scrolled
  }
}

TEST(TextScreen, ClearBlanksInTheCurrentAttributeAndCancelsThePendingScroll) {
  TextScreen s = pendingAtTheEndOfRow24();
  s.setAttribute(0x1E);
  s.put(12);
  EXPECT_FALSE(s.scrollPending());
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 1);
  for (const Cell& cell : s.screen().cells) ASSERT_EQ(cell, (Cell{' ', 0x1E}));
}

TEST(TextScreen, FitRuleCountsFromColumn1WhileAScrollIsPending) {
  TextScreen s = pendingAtTheEndOfRow24();
  s.fitOnRow(80);  // from column 1 an 80-character text fits: no line end
  EXPECT_TRUE(s.scrollPending());
  EXPECT_EQ(codeAt(s, 1, 1), 'A');
  s.moveTo(3, 75);
  s.fitOnRow(6);
  EXPECT_EQ(s.row(), 3);
  s.fitOnRow(7);
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.column(), 1);
  s.moveTo(3, 75);
  s.fitOnRow(81);  // longer than a row: not moved
  EXPECT_EQ(s.row(), 3);
  EXPECT_EQ(s.column(), 75);
}

TEST(TextScreen, TabStopsAtTheLastCellWhenTheScrollIsLeftPending) {
  TextScreen s = pendingAtTheEndOfRow24();
  s.moveTo(24, 78);
  s.put(9);
  EXPECT_EQ(codeAt(s, 24, 80), ' ');  // the Z is blanked over
  EXPECT_TRUE(s.scrollPending());
  EXPECT_EQ(codeAt(s, 1, 1), 'A');
}

// A display looks only at the rows said to have changed, so every row whose
// cells differ must be among them: over random writes, erases, line ends,
// scrolls (with colours, so a scrolled blank differs) and clears.
TEST(TextScreen, EveryRowWhoseCellsChangedIsReportedAsChanged) {
  TextScreen s;
  EXPECT_EQ(s.takeChangedRows(), kAllRows);  // nothing has been shown yet
  EXPECT_EQ(s.takeChangedRows(), RowSet{0});
  std::mt19937 random(7);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int rowsChanged = 0;
  for (int step = 0; step < 3000; ++step) {
    const Screen before = s.screen();
    const int operations = 1 + pick(4);
    for (int k = 0; k < operations; ++k) {
      s.setAttribute(static_cast<std::uint8_t>(1 + pick(0x7F)));
      switch (pick(step % 97 == 0 ? 7 : 6)) {
        case 0:
          s.moveTo(1 + pick(kRows), 1 + pick(kColumns));
          break;
        case 1:
        case 2:
          s.put(static_cast<std::uint8_t>(pick(256)));  // control codes too
          break;
        case 3:
          s.eraseLeft();
          break;
        case 4:
          s.lineEnd();
          break;
        case 5:
          s.moveTo(pick(2) == 0 ? kRows : 24, kColumns);
          s.put('#');
          s.put('$');  // the pending scroll, then a character
          break;
        default:
          s.clear();
      }
    }
    const RowSet changed = s.takeChangedRows();
    for (int row = 1; row <= kRows; ++row) {
      bool same = true;
      for (int column = 1; column <= kColumns; ++column)
        same = same && before.at(row, column) == s.screen().at(row, column);
      if (!same) ++rowsChanged;
      EXPECT_TRUE(same || (changed & rowBit(row)) != 0) << "row " << row << " changed unreported at step " << step;
    }
  }
  EXPECT_GT(rowsChanged, 1000);  // the walk did change rows
}

}  // namespace
}  // namespace console
