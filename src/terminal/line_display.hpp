// The console's screen on a terminal that cannot place its cursor (TERM
// dumb): the rows that change are written out as lines, the row being typed
// on rewritten in place after a carriage return, so that what is typed shows.
#pragma once

#include <string>

#include "platform/platform.hpp"
#include "terminal/terminal_session.hpp"

namespace terminal {

class LineDisplay : public console::Display, public Presenter {
public:
  LineDisplay(TerminalSession& session, bool unicode);
  ~LineDisplay() override;
  LineDisplay(const LineDisplay&) = delete;
  LineDisplay& operator=(const LineDisplay&) = delete;

  void present(const console::Screen& screen) override;
  void enterTextMode() override;
  void restoreStartMode() override;

  // After a stop: the row being typed on, again on a line of its own.
  void redraw() override;
  void ringBell();

  // The text of a row as written: its glyphs without the trailing blanks,
  // but up to the cursor when it is on that row.
  static std::string rowText(const console::Screen& screen, int row, bool unicode);

private:
  void setCurrentRow(int row);

  TerminalSession& session_;
  bool unicode_;
  console::Screen shown_;
  int currentRow_ = 0;  // the row on the terminal's current line, 0 for none
  std::string currentText_;
};

}  // namespace terminal
