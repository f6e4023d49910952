// The process's signals as events: the handlers only set flags (and the
// break mark) and wake the waiting loop through a pipe.
#pragma once

#include "console/platform.hpp"

namespace terminal {

struct PendingSignals {
  bool interrupt = false;  // SIGINT: Ctrl-Break
  bool terminate = false;  // SIGTERM or SIGHUP: end as Ctrl-Break, no more input
  bool hangup = false;     // SIGHUP: the terminal is gone
  bool resize = false;     // SIGWINCH
  bool suspend = false;    // SIGTSTP
  bool resumed = false;    // SIGCONT
};

// Installs the handlers for the run; the destructor puts the old ones back.
class SignalEvents {
public:
  explicit SignalEvents(console::BreakMark& breakMark);
  ~SignalEvents();
  SignalEvents(const SignalEvents&) = delete;
  SignalEvents& operator=(const SignalEvents&) = delete;

  // Readable when a signal came; take() drains it.
  int wakeFd() const;
  PendingSignals take();

  // Lets SIGTSTP stop the process (default action) and restores the tool's
  // handler once it continues; the SIGCONT that continued it is not
  // reported by take().
  void stopProcess();
};

// A function run (async-signal-safely) by a crash signal, or by any other
// signal whose default action ends the process, before the process dies
// with that signal, to put the terminal back.
using CrashRestorer = void (*)();
void setCrashRestorer(CrashRestorer restorer);

}  // namespace terminal
