// The console's screen drawn on a real terminal with curses, in the
// terminal's alternate screen, at the top left.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "console/platform.hpp"
#include "terminal/cell_style.hpp"
#include "terminal/tty_mode.hpp"

namespace terminal {

// What the terminal named by TERM offers.
struct TerminalCheck {
  // It is known and can place the cursor; otherwise `why` says so in a line.
  bool usable = false;
  std::string why;
  // The byte strings its description lists for the cursor, editing and
  // function keys, with the PC keys they stand for.
  std::vector<std::pair<std::string, console::Key>> keys;
};
TerminalCheck checkTerminal();

class CursesDisplay : public console::Display {
public:
  CursesDisplay(TtyMode& tty, bool unicode);
  ~CursesDisplay() override;
  CursesDisplay(const CursesDisplay&) = delete;
  CursesDisplay& operator=(const CursesDisplay&) = delete;

  void present(const console::Screen& screen) override;
  void enterTextMode() override;
  void restoreStartMode() override;

  // Terminal events, from the host.
  void resized();
  void suspend();
  void resumed();

  // Rings the terminal's bell (while the screen is up).
  void ringBell();

private:
  void start();
  void stop();
  void redrawAll();
  void drawCell(int row, int column, const console::Cell& cell);
  void drawNotice();
  short pairFor(const CellStyle& style) const;

  TtyMode& tty_;
  bool unicode_;
  bool active_ = false;
  bool started_ = false;
  bool tooSmall_ = false;
  bool fullRedraw_ = true;
  ColourDepth depth_ = ColourDepth::Monochrome;
  int pairZero_ = 7 * 8;  // foreground × 8 + background of the colours of pair 0
  console::Screen last_;
  std::array<console::Cell, console::kCellCount> drawn_{};
  void* screen_ = nullptr;  // the curses SCREEN
};

}  // namespace terminal
