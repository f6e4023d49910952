// The console's screen drawn on a terminal its terminfo description says
// can place the cursor, in the terminal's alternate screen, at the top
// left: the frame wanted is kept, and each update sends what drawFrame()
// finds between it and the frame shown, through the terminal session.
#pragma once

#include "platform/platform.hpp"
#include "terminal/screen_drawing.hpp"
#include "terminal/terminal_capabilities.hpp"
#include "terminal/terminal_session.hpp"

namespace terminal {

class TerminfoDisplay : public console::Display, public Presenter {
public:
  // Draws through the session on a terminal with these capabilities.
  TerminfoDisplay(const TerminalCapabilities& caps, TerminalSession& session);
  ~TerminfoDisplay() override;
  TerminfoDisplay(const TerminfoDisplay&) = delete;
  TerminfoDisplay& operator=(const TerminfoDisplay&) = delete;

  void present(const console::Screen& screen) override;
  void enterTextMode() override;
  void restoreStartMode() override;

  // What happens to the terminal, from the session.
  void redraw() override;
  void resized() override;
  void outputTaken() override;

  // Rings the terminal's bell (while the screen is up).
  void ringBell();

private:
  void querySize();
  void update();

  TerminalCapabilities caps_;
  TerminalSession& session_;
  bool haveScreen_ = false;
  bool dirty_ = false;  // the view wanted changed while bytes waited
  TerminalView wanted_;
  ShownView shown_;
};

}  // namespace terminal
