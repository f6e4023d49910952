// The terminal display against a terminal emulator on a pseudo-terminal: a
// long run of small random changes to the screen, each presented and read
// back, so that an update that leaves out a changed cell (or draws one where
// nothing changed) shows at once.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "terminal/cell_style.hpp"
#include "terminal/curses_display.hpp"
#include "terminal/tty_mode.hpp"

namespace terminal {
namespace {

class EmulatedPty {
public:
  EmulatedPty() {
    winsize size{};
    size.ws_row = console::kRows;
    size.ws_col = console::kColumns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    vt_ = vterm_new(console::kRows, console::kColumns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~EmulatedPty() {
    if (vt_ != nullptr) vterm_free(vt_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  EmulatedPty(const EmulatedPty&) = delete;
  EmulatedPty& operator=(const EmulatedPty&) = delete;

  bool open() const { return vt_ != nullptr; }
  int slave() const { return slave_; }

  // Feeds the emulator what the display has written; the bytes of the last
  // read are kept.
  void pump() {
    last_.clear();
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t n = read(master_, buffer.data(), buffer.size());
      if (n <= 0) break;
      last_.append(buffer.data(), static_cast<std::size_t>(n));
      vterm_input_write(vt_, buffer.data(), static_cast<std::size_t>(n));
    }
  }
  const std::string& lastBytes() const { return last_; }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }

private:
  int master_ = -1;
  int slave_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string last_;
};

int indexOf(const VTermColor& colour) { return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1; }

// Every cell the emulator shows against the model: "" when all match, else
// the first that does not.
std::string firstDifference(const EmulatedPty& pty, const console::Screen& model) {
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell want = model.at(row, column);
      const VTermScreenCell got = pty.cell(row, column);
      const std::uint32_t glyph = console::cp437ToUnicode(want.code == 0 ? std::uint8_t{' '} : want.code);
      const std::uint32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
      const CellStyle style = styleFor(want.attribute, ColourDepth::Sixteen);
      if (shown != glyph || indexOf(got.fg) != style.foreground || indexOf(got.bg) != style.background) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": shows U+" +
               std::to_string(shown) + " in " + std::to_string(indexOf(got.fg)) + " on " +
               std::to_string(indexOf(got.bg)) + ", the model has U+" + std::to_string(glyph) + " in " +
               std::to_string(style.foreground) + " on " + std::to_string(style.background);
      }
    }
  }
  return "";
}

TEST(CursesDisplayTest, EveryChangedCellReachesTheTerminalAndNothingElseIsSent) {
  setenv("TERM", "xterm-256color", 1);
  unsetenv("NO_COLOR");
  const TerminalCheck check = checkTerminal();
  ASSERT_EQ(check.kind, TerminalCheck::Kind::Screen);
  EmulatedPty pty;
  ASSERT_TRUE(pty.open());
  TtyMode tty(pty.slave());
  CursesDisplay display(tty, true, pty.slave());

  console::Screen model;
  model.cells.fill(console::Cell{' ', console::kDefaultAttribute});
  display.enterTextMode();
  display.present(model);
  pty.pump();
  ASSERT_EQ(firstDifference(pty, model), "");

  // Codes that draw (letters, digits, box drawing, blocks, code 0 as a
  // blank) and attributes over the colours, with and without blink.
  constexpr std::array<std::uint8_t, 10> kCodes{'A', 'z', '5', ' ', 0, 0xC9, 0xCD, 0xDB, 0x82, '?'};
  constexpr std::array<std::uint8_t, 6> kAttributes{0x07, 0x0A, 0x0C, 0x1E, 0x70, 0x02};
  std::mt19937 random(20261223);
  const auto pick = [&random](std::size_t size) { return static_cast<std::size_t>(random() % size); };
  for (int step = 0; step < 400; ++step) {
    const console::Screen before = model;
    // One to three changes, each a cell or a run of one cell along a row,
    // now and then over the last column or the bottom right corner.
    const int changes = 1 + static_cast<int>(pick(3U));
    console::RowSet changedRows = 0;
    for (int k = 0; k < changes; ++k) {
      const int row = step % 50 == 7 ? console::kRows : 1 + static_cast<int>(pick(std::size_t{console::kRows}));
      const int column =
          step % 50 == 7 ? console::kColumns : 1 + static_cast<int>(pick(std::size_t{console::kColumns}));
      const int length = 1 + static_cast<int>(pick(step % 5 == 0 ? 30U : 2U));
      const console::Cell cell{kCodes[pick(kCodes.size())], kAttributes[pick(kAttributes.size())]};
      for (int c = column; c < column + length && c <= console::kColumns; ++c) model.at(row, c) = cell;
      changedRows |= console::rowBit(row);
    }
    model.cursorVisible = pick(4U) != 0;
    model.cursorRow = 1 + static_cast<int>(pick(std::size_t{console::kRows}));
    model.cursorColumn = 1 + static_cast<int>(pick(std::size_t{console::kColumns}));
    // Told which rows changed, or left to find them.
    if (step % 2 == 0) {
      display.presentChanged(model, changedRows);
    } else {
      display.present(model);
    }
    pty.pump();
    ASSERT_EQ(firstDifference(pty, model), "") << "after step " << step;
    if (model.cells == before.cells && model.cursorVisible == before.cursorVisible && !model.cursorVisible) {
      EXPECT_EQ(pty.lastBytes(), "") << "nothing changed at step " << step;
    }
  }
  // The same screen again: nothing to send.
  display.present(model);
  pty.pump();
  EXPECT_EQ(pty.lastBytes(), "");
  display.restoreStartMode();
}

}  // namespace
}  // namespace terminal
