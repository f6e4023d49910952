// The terminal line settings: saved at start, raw while the tool runs, put
// back exactly on every way out.
#pragma once

#include <termios.h>

namespace terminal {

class TtyMode {
public:
  // Saves the settings of fd when it is a terminal.
  explicit TtyMode(int fd);
  ~TtyMode();
  TtyMode(const TtyMode&) = delete;
  TtyMode& operator=(const TtyMode&) = delete;

  bool isTerminal() const { return saved_; }
  // Keys one at a time, unechoed and untranslated, with no flow control and
  // no quit key, so that Ctrl-S, Ctrl-Q and Ctrl-\ reach the tool; the
  // interrupt and suspend keys still signal.
  void applyRaw();
  // The settings found at start.
  void restore();

  // Async-signal-safe restore for crash handlers (last instance made).
  static void restoreFromSignal();

private:
  int fd_;
  bool saved_ = false;
  bool raw_ = false;  // applyRaw() has changed the settings
  termios original_{};
};

}  // namespace terminal
