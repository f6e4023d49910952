// The process's signals. Those the tool waits for are blocked in every
// thread for the whole run and let in only inside the host's wait (ppoll
// with waitMask()), so a handler never interrupts anything else; the
// handlers only set flags (and the break mark), which the wait reads once
// it returns. Threads started after SignalEvents inherit the blocked set.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/platform.hpp"

namespace terminal {

struct PendingSignals {
  bool interrupt = false;  // SIGINT: Ctrl-Break
  bool terminate = false;  // SIGTERM or SIGHUP: end as Ctrl-Break, no more input
  bool hangup = false;     // SIGHUP: the terminal is gone
  bool resize = false;     // SIGWINCH
  bool suspend = false;    // SIGTSTP
  bool continued = false;  // SIGCONT
};

// Installs the handlers and blocks the waited-for signals for the run; the
// destructor puts the dispositions and the mask back.
class SignalEvents {
public:
  explicit SignalEvents(console::BreakMark& breakMark);
  ~SignalEvents();
  SignalEvents(const SignalEvents&) = delete;
  SignalEvents& operator=(const SignalEvents&) = delete;

  // The mask to wait with: the one found at start, less the waited-for
  // signals.
  const sigset_t& waitMask() const { return waitMask_; }
  // A ppoll() that finds a descriptor ready returns without taking the
  // signals that are pending: this lets them in for a moment, if any are,
  // so that input or output that never stops cannot hold them back.
  void takePending() const;
  // The signals that came since the last call.
  static PendingSignals take();

  // Stops the process as the default action of `sig` (SIGTSTP, or SIGTTIN
  // as a read of the terminal from the background) does, and returns once
  // it continues; the SIGCONT that continued it is not reported by take().
  // False when no SIGCONT came: the stop was discarded (a process group no
  // shell can continue). A SIGCONT already waiting is taken in place of the
  // stop: the job was continued before the process could stop.
  static bool stopProcess(int sig = SIGTSTP);
  // Whether SIGTERM or SIGHUP waits to come in: an end asked for, which
  // the next wait takes.
  static bool endPending();

private:
  void install(int sig, void (*handler)(int), bool keepIgnored);

  sigset_t startMask_;
  sigset_t waitMask_;
  // The dispositions found at start, by signal number, to put back.
  std::array<struct sigaction, NSIG> old_{};
  std::array<bool, NSIG> installed_{};
};

// For as long as it lives, the terminal may be written to and set from the
// background: with SIGTTOU blocked the kernel lets the write or the setting
// through instead of stopping the process halfway. For giving the terminal
// back, which the shell may already have taken over.
class BackgroundTerminalUse {
public:
  BackgroundTerminalUse();
  ~BackgroundTerminalUse();
  BackgroundTerminalUse(const BackgroundTerminalUse&) = delete;
  BackgroundTerminalUse& operator=(const BackgroundTerminalUse&) = delete;

private:
  sigset_t previous_;
};

// Whether the process group is the foreground one of the terminal at fd
// (true when fd is no terminal): only then may it use the terminal.
bool inForeground(int fd);

// SIGPIPE is ignored for the whole process: a write to a reader that has
// gone fails with EPIPE and is reported as any failed write.
void ignoreBrokenPipes();

// The way back for the terminal, kept where a crash, or any other signal
// whose default action ends the process, finds it before the process dies
// of that signal: the line settings to put back and the bytes that end the
// session on the screen (written once what the terminal has not taken is
// dropped). The terminal session keeps it up to date; a handler that comes
// while it changes sees the old way back or none, never half of one.
inline constexpr std::size_t kMaxClosingBytes = 255;
// The settings to put back on fd; nullptr for none.
void recordLineSettings(int fd, const termios* settings);
// The bytes to write on fd (at most kMaxClosingBytes); fd -1 for none.
void recordClosingBytes(int fd, std::string_view bytes);

}  // namespace terminal
