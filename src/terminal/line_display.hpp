// The console's screen on a terminal that cannot place its cursor (TERM
// dumb): the rows that change are written out as lines, the row being typed
// on rewritten in place after a carriage return, so that what is typed shows.
#pragma once

#include <string>

#include "platform/platform.hpp"
#include "terminal/terminal_input.hpp"
#include "terminal/terminal_output.hpp"
#include "terminal/tty_mode.hpp"

namespace terminal {

class LineDisplay : public console::Display, public TerminalEvents {
public:
  LineDisplay(TtyMode& tty, bool unicode, int outputFd);
  ~LineDisplay() override;
  LineDisplay(const LineDisplay&) = delete;
  LineDisplay& operator=(const LineDisplay&) = delete;

  void present(const console::Screen& screen) override;
  void enterTextMode() override;
  void restoreStartMode() override;

  void suspend() override;
  void resumed() override;
  // Lines the terminal has not taken yet wait, as on the full screen, and
  // the end drops them rather than wait for a terminal that stopped reading.
  int pendingOutputFd() override { return active_ && output_.waiting() ? output_.fd() : -1; }
  void outputWritable() override { output_.flush(); }
  void ringBell();

  // The text of a row as written: its glyphs without the trailing blanks,
  // but up to the cursor when it is on that row.
  static std::string rowText(const console::Screen& screen, int row, bool unicode);

private:
  void start();
  void stop();
  void write(const std::string& bytes);

  TtyMode& tty_;
  bool unicode_;
  TerminalOutput output_;
  bool active_ = false;
  console::Screen shown_;
  int currentRow_ = 0;  // the row on the terminal's current line, 0 for none
  std::string currentText_;
};

}  // namespace terminal
