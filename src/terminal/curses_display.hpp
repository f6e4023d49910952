// The console's screen drawn on a real terminal, in the terminal's
// alternate screen, at the top left: the frame wanted is kept, and each
// update sends what drawFrame() finds between it and the frame shown.
#pragma once

#include "platform/platform.hpp"
#include "terminal/screen_drawing.hpp"
#include "terminal/terminal_capabilities.hpp"
#include "terminal/terminal_input.hpp"
#include "terminal/terminal_output.hpp"
#include "terminal/tty_mode.hpp"

namespace terminal {

class CursesDisplay : public console::Display, public TerminalEvents {
public:
  // Draws on the terminal of outputFd, which has these capabilities.
  CursesDisplay(const TerminalCapabilities& caps, TtyMode& tty, int outputFd);
  ~CursesDisplay() override;
  CursesDisplay(const CursesDisplay&) = delete;
  CursesDisplay& operator=(const CursesDisplay&) = delete;

  void present(const console::Screen& screen) override;
  void enterTextMode() override;
  void restoreStartMode() override;

  // Terminal events, from the host.
  void resized() override;
  void suspend() override;
  void resumed() override;

  // Rings the terminal's bell (while the screen is up).
  void ringBell();

  // Output the terminal has not taken yet (it is slow, or stopped by flow
  // control): the host waits for pendingOutputFd() to be writable and then
  // calls outputWritable(), reading keys meanwhile. -1 when nothing waits.
  int pendingOutputFd() override;
  void outputWritable() override;

  // The error that made a write fail for good (the terminal is gone), or 0.
  int writeError() const { return output_.writeError(); }

private:
  void start();
  void stop();
  void querySize();
  void update();

  TerminalCapabilities caps_;
  TtyMode& tty_;
  int outputFd_;
  TerminalOutput output_;
  bool active_ = false;
  bool haveScreen_ = false;
  bool dirty_ = false;   // the frame wanted changed while bytes waited
  std::string opening_;  // sent before the next update: the alternate screen
  Frame wanted_;
  ShownFrame shown_;
};

}  // namespace terminal
