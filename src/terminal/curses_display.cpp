#include "terminal/curses_display.hpp"

#include <sys/ioctl.h>

namespace terminal {

CursesDisplay::CursesDisplay(const TerminalCapabilities& caps, TtyMode& tty, int outputFd)
    : caps_(caps), tty_(tty), outputFd_(outputFd), output_(outputFd) {
  wanted_.screen.cells.fill(console::Cell{' ', console::kDefaultAttribute});
}

CursesDisplay::~CursesDisplay() { stop(); }

void CursesDisplay::start() {
  if (active_) return;
  tty_.applyRaw();
  querySize();
  output_.open();
  opening_ = caps_.enterScreen;
  shown_ = ShownFrame{};
  active_ = true;
}

// The last update, if the terminal has taken it, and the way back; what it
// has not taken is dropped.
void CursesDisplay::stop() {
  if (!active_) return;
  active_ = false;
  dirty_ = false;
  output_.close();
  tty_.restore();
}

void CursesDisplay::querySize() {
  struct winsize size {};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    wanted_.rows = size.ws_row;
    wanted_.columns = size.ws_col;
  } else if (caps_.lines > 0 && caps_.cols > 0) {
    wanted_.rows = caps_.lines;
    wanted_.columns = caps_.cols;
  } else {
    wanted_.rows = 24;
    wanted_.columns = 80;
  }
  output_.setRestoreBytes(closingBytes(caps_, wanted_.rows));
}

void CursesDisplay::enterTextMode() { start(); }

void CursesDisplay::restoreStartMode() { stop(); }

void CursesDisplay::suspend() { stop(); }

void CursesDisplay::resumed() {
  if (!haveScreen_) return;
  if (active_) {
    // Stopped without being told (SIGSTOP): whatever ran meanwhile may have
    // changed the line settings and the screen.
    tty_.applyRaw();
    shown_ = ShownFrame{};
  } else {
    start();
  }
  update();
}

void CursesDisplay::resized() {
  if (!active_) return;
  querySize();
  update();
}

void CursesDisplay::ringBell() {
  if (active_) output_.send(caps_.bell.empty() ? std::string("\a") : caps_.bell);
}

void CursesDisplay::present(const console::Screen& screen) {
  wanted_.screen = screen;
  haveScreen_ = true;
  update();
}

int CursesDisplay::pendingOutputFd() { return active_ && output_.waiting() ? output_.fd() : -1; }

void CursesDisplay::outputWritable() {
  output_.flush();
  if (dirty_) update();
}

void CursesDisplay::update() {
  if (!active_ || !haveScreen_ || output_.writeError() != 0) return;
  if (output_.waiting()) {
    // The terminal has not taken the last update yet: the next one is made
    // once it has, from the latest frame.
    dirty_ = true;
    return;
  }
  dirty_ = false;
  DrawnFrame drawn = drawFrame(caps_, shown_, wanted_);
  output_.send(opening_ + drawn.bytes);
  opening_.clear();
  shown_ = drawn.shown;
}

}  // namespace terminal
