// The console's screen drawn on a real terminal, in the terminal's
// alternate screen, at the top left. Every capability comes from the
// terminal's terminfo description (through the curses library's terminfo
// layer); the tool keeps its own model of what the terminal shows and sends
// only the difference, each update in one write.
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <utility>
#include <vector>

#include "console/platform.hpp"
#include "terminal/cell_style.hpp"
#include "terminal/tty_mode.hpp"

namespace terminal {

// What the terminal named by TERM offers, and how the tool drives it.
struct TerminalCheck {
  enum class Kind {
    Screen,  // a description that can place the cursor: the whole screen
    Lines,   // a terminal that cannot (dumb): a line at a time
  };
  Kind kind = Kind::Lines;
  // The description used; differs from TERM when TERM is unset or unknown.
  std::string term;
  // A line for standard error when the tool does not use TERM as it is.
  std::string notice;
  // The byte strings the description lists for the cursor, editing and
  // function keys, with the PC keys they stand for.
  std::vector<std::pair<std::string, console::Key>> keys;
};
// Loads the description of the terminal on standard output: TERM's own, or
// for a TERM unset or unknown a standard ANSI (else vt100) one. LINES and
// COLUMNS are ignored.
TerminalCheck checkTerminal();

class CursesDisplay : public console::Display {
public:
  // Draws on the terminal of outputFd, whose description checkTerminal()
  // has loaded.
  CursesDisplay(TtyMode& tty, bool unicode, int outputFd);
  ~CursesDisplay() override;
  CursesDisplay(const CursesDisplay&) = delete;
  CursesDisplay& operator=(const CursesDisplay&) = delete;

  void present(const console::Screen& screen) override;
  void presentChanged(const console::Screen& screen, console::RowSet changedRows) override;
  void enterTextMode() override;
  void restoreStartMode() override;

  // Terminal events, from the host.
  void resized();
  void suspend();
  void resumed();

  // Rings the terminal's bell (while the screen is up).
  void ringBell();

  // Output the terminal has not taken yet (it is slow, or stopped by flow
  // control): the host waits for outputFd() to be writable and then calls
  // flushOutput(), reading keys meanwhile. -1 when nothing waits.
  int pendingOutputFd() const;
  void flushOutput();

  // The error that made a write fail for good (the terminal is gone), or 0.
  int writeError() const { return writeError_; }

private:
  void start();
  void stop();
  void querySize();
  void update();
  void drawNotice(std::string& out);
  void drawScreen(std::string& out);
  bool rowShown(int row) const;
  void clearAll(std::string& out);
  void drawRun(std::string& out, int row, int column, int length);
  void moveTo(std::string& out, int row, int column);
  void setPen(std::string& out, const CellStyle& style);
  void placeCursor(std::string& out);
  void send(std::string bytes);
  bool writePending();
  void flushBlocking();

  TtyMode& tty_;
  bool unicode_;
  int outputFd_;
  int fd_ = -1;  // where the screen is written: the terminal, opened without blocking
  bool ownFd_ = false;
  bool active_ = false;
  bool haveScreen_ = false;
  ColourDepth depth_ = ColourDepth::Monochrome;
  CellStyle baseStyle_;     // the console's blank: light grey on black
  CellStyle outsideStyle_;  // the terminal around the console, and under the notice
  bool onlcr_ = false;      // the line turns a line feed into CR LF
  int rows_ = 25;
  int columns_ = 80;
  console::Screen last_;
  // Rows of last_ that may differ from what the terminal shows; the others
  // are passed over without being looked at.
  console::RowSet rowsToCheck_ = console::kAllRows;

  // What the terminal shows, as far as the bytes sent make it.
  std::array<console::Cell, console::kCellCount> shown_{};
  std::bitset<console::kCellCount> stale_;  // cells whose look is not known
  bool anyStale_ = false;                   // some bit of stale_ is set
  bool screenValid_ = false;                // false: the next update redraws everything
  bool noticeShown_ = false;
  bool altScreen_ = false;
  bool cursorShown_ = true;
  bool cursorKnown_ = false;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool penKnown_ = false;
  CellStyle pen_;

  std::string pending_;  // bytes the terminal has not taken yet
  bool dirty_ = false;   // the model changed while bytes were pending
  int writeError_ = 0;
};

}  // namespace terminal
