#include "terminal/line_display.hpp"

#include <algorithm>

#include "platform/utf8.hpp"
#include "terminal/cell_style.hpp"
#include "platform/screen_text.hpp"

namespace terminal {

LineDisplay::LineDisplay(TtyMode& tty, bool unicode, int outputFd) : tty_(tty), unicode_(unicode), output_(outputFd) {
  shown_.cells.fill(console::Cell{' ', console::kDefaultAttribute});
}

LineDisplay::~LineDisplay() { stop(); }

std::string LineDisplay::rowText(const console::Screen& screen, int row, bool unicode) {
  int end = console::kColumns;
  while (end > 0 && (screen.at(row, end).code == ' ' || screen.at(row, end).code == 0)) --end;
  if (screen.cursorVisible && screen.cursorRow == row) end = std::max(end, screen.cursorColumn - 1);
  std::string text;
  for (int column = 1; column <= end; ++column) text += console::glyphText(screen.at(row, column).code, unicode);
  return text;
}

void LineDisplay::write(const std::string& bytes) { output_.send(bytes); }

void LineDisplay::start() {
  if (active_) return;
  tty_.applyRaw();
  // Nothing to undo on the terminal at the end but the line settings.
  output_.setRestoreBytes("");
  output_.open();
  active_ = true;
}

void LineDisplay::stop() {
  if (!active_) return;
  if (currentRow_ != 0) write("\r\n");
  currentRow_ = 0;
  currentText_.clear();
  output_.close();
  tty_.restore();
  active_ = false;
}

void LineDisplay::enterTextMode() { start(); }
void LineDisplay::restoreStartMode() { stop(); }
void LineDisplay::suspend() { stop(); }

void LineDisplay::resumed() {
  if (active_) return;
  start();
  // The row being typed on, again on a line of its own.
  const console::Screen screen = shown_;
  shown_.cells.fill(console::Cell{});
  present(screen);
}

void LineDisplay::ringBell() {
  if (active_) write("\a");
}

void LineDisplay::present(const console::Screen& screen) {
  if (!active_) {
    shown_ = screen;
    return;
  }
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    const std::string text = rowText(screen, row, unicode_);
    const bool cursorHere = screen.cursorVisible && screen.cursorRow == row;
    bool changed = row == currentRow_ ? text != currentText_ : false;
    if (row != currentRow_) {
      for (int column = 1; column <= console::kColumns && !changed; ++column) {
        changed = screen.at(row, column).code != shown_.at(row, column).code;
      }
    }
    if (!changed && !(cursorHere && row != currentRow_)) continue;
    if (row == currentRow_) {
      // Rewritten in place; blanks cover the end of a longer former text.
      out += "\r" + text;
      const std::size_t before = console::utf8Length(currentText_);
      const std::size_t now = console::utf8Length(text);
      if (before > now) {
        out += std::string(before - now, ' ');
        out += "\r" + text;
      }
    } else {
      if (text.empty() && !cursorHere) continue;
      if (currentRow_ != 0) out += "\r\n";
      out += text;
      currentRow_ = row;
    }
    currentText_ = text;
  }
  shown_ = screen;
  if (!out.empty()) write(out);
}

}  // namespace terminal
