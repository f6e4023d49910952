#include "terminal/line_display.hpp"

#include <algorithm>

#include "platform/utf8.hpp"
#include "terminal/cell_style.hpp"
#include "platform/glyph_text.hpp"

namespace terminal {

LineDisplay::LineDisplay(TerminalSession& session, bool unicode) : session_(session), unicode_(unicode) {
  shown_.cells.fill(console::Cell{' ', console::kDefaultAttribute});
  session_.setPresenter(this);
}

LineDisplay::~LineDisplay() {
  session_.end();
  session_.setPresenter(nullptr);
}

std::string LineDisplay::rowText(const console::Screen& screen, int row, bool unicode) {
  int end = console::kColumns;
  while (end > 0 && (screen.at(row, end).code == ' ' || screen.at(row, end).code == 0)) --end;
  // Blanks typed before the cursor count as text: with only column 1 filled and the cursor in
  // column 5, end is 4.
  if (screen.cursorVisible && screen.cursorRow == row) end = std::max(end, screen.cursorColumn - 1);
  std::string text;
  for (int column = 1; column <= end; ++column) text += console::glyphText(screen.at(row, column).code, unicode);
  return text;
}

// Lines the terminal has not taken yet wait, as on the full screen, and
// the end drops them rather than wait for a terminal that stopped reading.
// Nothing to undo on the terminal at the end but the line settings, and
// the line being typed on, which is ended.
void LineDisplay::setCurrentRow(int row) {
  currentRow_ = row;
  session_.setClosing(row != 0 ? "\r\n" : "");
}

void LineDisplay::enterTextMode() {
  if (session_.active()) return;
  setCurrentRow(0);
  currentText_.clear();
  session_.begin();
}

void LineDisplay::restoreStartMode() { session_.end(); }

void LineDisplay::redraw() {
  setCurrentRow(0);
  currentText_.clear();
  const console::Screen screen = shown_;
  shown_.cells.fill(console::Cell{});
  present(screen);
}

void LineDisplay::ringBell() { session_.send("\a"); }

void LineDisplay::present(const console::Screen& screen) {
  if (!session_.active()) {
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
      setCurrentRow(row);
    }
    currentText_ = text;
  }
  shown_ = screen;
  session_.send(out);
}

}  // namespace terminal
