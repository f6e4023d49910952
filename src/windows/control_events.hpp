// The console's control signals on Windows: Ctrl-C, Ctrl-Break, and the
// close of the window, logoff and shutdown.
#pragma once

#include <windows.h>

#include <atomic>

#include "platform/platform.hpp"

namespace windows {

// The console's control signals for the whole process: Ctrl-C and
// Ctrl-Break set the break mark; closing the window, logoff and shutdown
// ask the tool to end and hold Windows back until the console is given
// back (released()), at most kCloseWait.
class ControlEvents {
public:
  explicit ControlEvents(console::BreakMark& breakMark);
  ~ControlEvents();
  ControlEvents(const ControlEvents&) = delete;
  ControlEvents& operator=(const ControlEvents&) = delete;

  // Signalled whenever a control signal came.
  HANDLE event() const { return event_; }
  // Whether Ctrl-C or Ctrl-Break came since the last call.
  bool takeBreak() { return breakCame_.exchange(false); }
  bool endRequested() const { return endRequested_.load(); }
  // The tool has given the console back: a close may go ahead.
  void released();

  // Windows ends the process 5 s after a close; the tool is back well before.
  static constexpr DWORD kCloseWait = 4000;

private:
  static BOOL WINAPI handler(DWORD type);
  BOOL handle(DWORD type);

  console::BreakMark& breakMark_;
  HANDLE event_;
  HANDLE released_;
  std::atomic<bool> breakCame_{false};
  std::atomic<bool> endRequested_{false};
};

// Hands `sink` what the control handler saw since the last call: a break,
// an end asked for. True when there was any.
bool takeControl(ControlEvents& control, console::InputSink& sink);

}  // namespace windows
