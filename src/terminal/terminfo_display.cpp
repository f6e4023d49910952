#include "terminal/terminfo_display.hpp"

namespace terminal {

TerminfoDisplay::TerminfoDisplay(const TerminalCapabilities& caps, TerminalSession& session)
    : caps_(caps), session_(session) {
  wanted_.screen.cells.fill(console::Cell{' ', console::kDefaultAttribute});
  session_.setOpening(caps_[Cap::EnterScreen]);
  session_.setPresenter(this);
}

// The last update, if the terminal has taken it, and the way back; what it
// has not taken is dropped.
TerminfoDisplay::~TerminfoDisplay() {
  session_.end();
  session_.setPresenter(nullptr);
}

void TerminfoDisplay::querySize() {
  if (const std::optional<WindowSize> size = session_.windowSize()) {
    wanted_.rows = size->rows;
    wanted_.columns = size->columns;
  } else if (caps_.lines > 0 && caps_.cols > 0) {
    wanted_.rows = caps_.lines;
    wanted_.columns = caps_.cols;
  } else {
    wanted_.rows = 24;
    wanted_.columns = 80;
  }
  session_.setClosing(closingBytes(caps_, wanted_.rows));
}

void TerminfoDisplay::enterTextMode() {
  if (session_.active()) return;
  querySize();
  session_.begin();
  shown_ = ShownView{};
}

void TerminfoDisplay::restoreStartMode() {
  dirty_ = false;
  session_.end();
}

void TerminfoDisplay::redraw() {
  querySize();
  shown_ = ShownView{};
  dirty_ = false;
  update();
}

void TerminfoDisplay::resized() {
  querySize();
  update();
}

void TerminfoDisplay::outputTaken() {
  if (dirty_) update();
}

void TerminfoDisplay::ringBell() {
  if (session_.active()) session_.send(caps_[Cap::Bell].empty() ? std::string("\a") : caps_[Cap::Bell]);
}

void TerminfoDisplay::present(const console::Screen& screen) {
  wanted_.screen = screen;
  haveScreen_ = true;
  update();
}

void TerminfoDisplay::update() {
  if (!session_.active() || !haveScreen_ || session_.writeError() != 0) return;
  if (session_.waiting()) {
    // The terminal has not taken the last update yet: the next one is made
    // once it has, from the latest view.
    dirty_ = true;
    return;
  }
  dirty_ = false;
  DrawnView drawn = drawFrame(caps_, shown_, wanted_);
  session_.send(drawn.bytes);
  shown_ = drawn.shown;
}

}  // namespace terminal
