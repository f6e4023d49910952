// The console's screen drawn on a real terminal with curses, in the
// terminal's alternate screen, at the top left.
#pragma once

#include <array>
#include <string>

#include "console/platform.hpp"
#include "terminal/cell_style.hpp"
#include "terminal/tty_mode.hpp"

namespace terminal {

// Whether the terminal named by TERM can show the console: it must be known
// and able to place the cursor. On failure, `why` says so in a line.
bool terminalUsable(std::string& why);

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
  bool active() const { return active_; }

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
  console::Screen last_;
  std::array<console::Cell, console::kRows * console::kColumns> drawn_{};
  void* screen_ = nullptr;  // the curses SCREEN
};

}  // namespace terminal
