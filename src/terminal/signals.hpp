// The process's signals as events: the handlers only set flags (and the
// break mark) and wake the waiting loop through a pipe.
#pragma once

#include <sys/types.h>

#include <cstddef>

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

  // Makes fd, a blocking descriptor that no other process shares (its
  // flags change for a moment when a signal comes), the one readOrSignal()
  // reads. False if it cannot serve.
  bool setReadDescriptor(int fd);
  // One read() that sleeps until bytes come or one of the signals above
  // does: -1 with errno EINTR when a signal came first (take() tells
  // which), else what read() gave. The signals must reach this thread: the
  // tool's other threads block them.
  ssize_t readOrSignal(void* buffer, std::size_t size);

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
