#include "terminal/signals.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace terminal {
namespace {

volatile std::sig_atomic_t gInterrupt = 0;
volatile std::sig_atomic_t gTerminate = 0;
volatile std::sig_atomic_t gHangup = 0;
volatile std::sig_atomic_t gResize = 0;
volatile std::sig_atomic_t gSuspend = 0;
volatile std::sig_atomic_t gResumed = 0;
console::BreakMark* gBreakMark = nullptr;
CrashRestorer gCrashRestorer = nullptr;

constexpr std::array<int, 6> kWaitedSignals{SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
// Every other signal whose default action ends the process: the faults the
// process raises itself and those sent from outside (the real-time signals
// too, added at run time). One the tool was started with ignored stays
// ignored. SIGPIPE is ignored (ignoreBrokenPipes).
constexpr std::array<int, 18> kEndingSignals{SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,
                                             SIGSYS,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                             SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,  SIGIO,   SIGSTKFLT};
// The dispositions found at start, by signal number, to put back.
std::array<struct sigaction, NSIG> gOld{};
std::array<bool, NSIG> gInstalled{};

extern "C" void onWaitedSignal(int sig) {
  switch (sig) {
    case SIGINT:
      gInterrupt = 1;
      break;
    case SIGHUP:
      gHangup = 1;
      gTerminate = 1;
      break;
    case SIGTERM:
      gTerminate = 1;
      break;
    case SIGWINCH:
      gResize = 1;
      break;
    case SIGTSTP:
      gSuspend = 1;
      break;
    default:
      gResumed = 1;
      break;
  }
  if ((sig == SIGINT || sig == SIGTERM || sig == SIGHUP) && gBreakMark != nullptr) gBreakMark->set();
}

// Puts the terminal back, then dies of the same signal with its default
// action: the signal is blocked while its handler runs, so the raised one
// is delivered as soon as the handler returns.
extern "C" void onEndingSignal(int sig) {
  if (gCrashRestorer != nullptr) gCrashRestorer();
  signal(sig, SIG_DFL);
  raise(sig);
}

void install(int sig, void (*handler)(int), bool keepIgnored) {
  if (sig <= 0 || sig >= NSIG) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (keepIgnored && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (sigaction(sig, &action, nullptr) != 0) return;
  gOld[static_cast<std::size_t>(sig)] = old;
  gInstalled[static_cast<std::size_t>(sig)] = true;
}

bool grab(volatile std::sig_atomic_t& flag) {
  const bool set = flag != 0;
  flag = 0;
  return set;
}

}  // namespace

SignalEvents::SignalEvents(console::BreakMark& breakMark) {
  gBreakMark = &breakMark;
  sigset_t waited;
  sigemptyset(&waited);
  for (const int sig : kWaitedSignals) sigaddset(&waited, sig);
  pthread_sigmask(SIG_BLOCK, &waited, &startMask_);
  waitMask_ = startMask_;
  for (const int sig : kWaitedSignals) sigdelset(&waitMask_, sig);
  // A stop key inherited as ignored (no job control to continue the tool)
  // stays ignored; the others are the tool's own keys and events.
  for (const int sig : kWaitedSignals) install(sig, onWaitedSignal, sig == SIGTSTP);
  for (const int sig : kEndingSignals) install(sig, onEndingSignal, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, onEndingSignal, true);
}

SignalEvents::~SignalEvents() {
  // The mask first, while the tool's handlers still take what is pending.
  pthread_sigmask(SIG_SETMASK, &startMask_, nullptr);
  for (std::size_t sig = 1; sig < gInstalled.size(); ++sig) {
    if (gInstalled[sig]) sigaction(static_cast<int>(sig), &gOld[sig], nullptr);
    gInstalled[sig] = false;
  }
  gBreakMark = nullptr;
  take();
}

void SignalEvents::takePending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return;
  bool waiting = false;
  for (const int sig : kWaitedSignals) waiting = waiting || sigismember(&pending, sig) == 1;
  if (!waiting) return;
  sigset_t blocked;
  pthread_sigmask(SIG_SETMASK, &waitMask_, &blocked);
  pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
}

// The flags are only set inside the wait, with the signals let in; here
// they are blocked, so reading and clearing cannot race a handler.
PendingSignals SignalEvents::take() {
  PendingSignals p;
  p.interrupt = grab(gInterrupt);
  p.terminate = grab(gTerminate);
  p.hangup = grab(gHangup);
  p.resize = grab(gResize);
  p.suspend = grab(gSuspend);
  p.resumed = grab(gResumed);
  return p;
}

PendingSignals SignalEvents::stopProcess(int sig) const {
  struct sigaction handler {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &handler);
  sigset_t stopAndContinue;
  sigemptyset(&stopAndContinue);
  sigaddset(&stopAndContinue, sig);
  sigaddset(&stopAndContinue, SIGCONT);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stopAndContinue, &previous);
  raise(sig);  // pending while it is blocked
  // Let in, the signal stops the process here; the SIGCONT that continues
  // it comes in at once and sets its flag.
  pthread_sigmask(SIG_UNBLOCK, &stopAndContinue, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(sig, &handler, nullptr);
  // What came while the process was stopped (an end asked for, above all)
  // is let in now, so that it is not taken for something that comes later.
  sigset_t blocked;
  pthread_sigmask(SIG_SETMASK, &waitMask_, &blocked);
  pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
  return take();
}

bool inForeground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

void ignoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void setCrashRestorer(CrashRestorer restorer) { gCrashRestorer = restorer; }

}  // namespace terminal
