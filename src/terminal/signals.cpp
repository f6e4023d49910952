#include "terminal/signals.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

namespace terminal {
namespace {

// The signals the tool waits for, and where each is noted in the record.
constexpr std::array<int, 6> kWaitedSignals{SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
enum Came : std::size_t { kInterrupt, kTerminate, kHangup, kResize, kSuspend, kContinue };

// Every other signal whose default action ends the process: the faults the
// process raises itself and those sent from outside (the real-time signals
// too, added at run time). One the tool was started with ignored stays
// ignored. SIGPIPE is ignored (ignoreBrokenPipes).
constexpr std::array<int, 18> kEndingSignals{SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,
                                             SIGSYS,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                             SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,  SIGIO,   SIGSTKFLT};

// All that the signal handlers read or write. The waited-for signals only
// set their flags (and the break mark); they come in only inside the wait,
// on the thread that waits. The way back is written with its flag cleared
// and set again after it, so that an ending signal that comes meanwhile, on
// any thread (a crash of the sound thread too), finds either nothing or
// all of it.
struct SignalRecord {
  std::array<volatile std::sig_atomic_t, kWaitedSignals.size()> came{};
  console::BreakMark* breakMark = nullptr;

  std::atomic<bool> haveLine{false};
  int lineFd = -1;
  termios line{};

  std::atomic<bool> haveClosing{false};
  int closingFd = -1;
  std::array<char, kMaxClosingBytes> closing{};
  std::size_t closingLength = 0;
};

SignalRecord gRecord;
// Lock-free, so that a signal handler may read them.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onWaitedSignal(int sig) {
  switch (sig) {
    case SIGINT:
      gRecord.came[kInterrupt] = 1;
      break;
    case SIGHUP:
      gRecord.came[kHangup] = 1;
      gRecord.came[kTerminate] = 1;
      break;
    case SIGTERM:
      gRecord.came[kTerminate] = 1;
      break;
    case SIGWINCH:
      gRecord.came[kResize] = 1;
      break;
    case SIGTSTP:
      gRecord.came[kSuspend] = 1;
      break;
    default:
      gRecord.came[kContinue] = 1;
      break;
  }
  if ((sig == SIGINT || sig == SIGTERM || sig == SIGHUP) && gRecord.breakMark != nullptr) gRecord.breakMark->set();
}

// Puts the terminal back from the record, then dies of the same signal with
// its default action: the signal is blocked while its handler runs, so the
// raised one is delivered as soon as the handler returns. Only
// async-signal-safe calls. What the terminal has not taken goes first, so
// that the closing bytes are not stuck behind it.
extern "C" void onEndingSignal(int sig) {
  if (gRecord.haveClosing.load(std::memory_order_acquire)) {
    tcflush(gRecord.closingFd, TCOFLUSH);
    [[maybe_unused]] const ssize_t n = write(gRecord.closingFd, gRecord.closing.data(), gRecord.closingLength);
  }
  if (gRecord.haveLine.load(std::memory_order_acquire)) tcsetattr(gRecord.lineFd, TCSANOW, &gRecord.line);
  signal(sig, SIG_DFL);
  raise(sig);
}

bool grab(volatile std::sig_atomic_t& flag) {
  const bool set = flag != 0;
  flag = 0;
  return set;
}

}  // namespace

void SignalEvents::install(int sig, void (*handler)(int), bool keepIgnored) {
  if (sig <= 0 || sig >= NSIG) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (keepIgnored && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The way back may have to be written from the background (a shell that
  // took the terminal before the tool gave it back): SIGTTOU blocked, the
  // write and the setting go through instead of stopping the handler.
  if (handler == onEndingSignal) sigaddset(&action.sa_mask, SIGTTOU);
  if (sigaction(sig, &action, nullptr) != 0) return;
  old_[static_cast<std::size_t>(sig)] = old;
  installed_[static_cast<std::size_t>(sig)] = true;
}

SignalEvents::SignalEvents(console::BreakMark& breakMark) {
  gRecord.breakMark = &breakMark;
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
  for (std::size_t sig = 1; sig < installed_.size(); ++sig) {
    if (installed_[sig]) sigaction(static_cast<int>(sig), &old_[sig], nullptr);
  }
  gRecord.breakMark = nullptr;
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
  p.interrupt = grab(gRecord.came[kInterrupt]);
  p.terminate = grab(gRecord.came[kTerminate]);
  p.hangup = grab(gRecord.came[kHangup]);
  p.resize = grab(gRecord.came[kResize]);
  p.suspend = grab(gRecord.came[kSuspend]);
  p.continued = grab(gRecord.came[kContinue]);
  return p;
}

bool SignalEvents::stopProcess(int sig) {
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
  // A SIGCONT already waiting means the shell has continued the job before
  // this process stopped (it reports a job of several processes stopped once
  // one of them is): raising the stop would discard it, and the process
  // would stay stopped with no one left to continue it. It is taken instead
  // of stopping. A SIGCONT that comes between this look and the raise
  // below is still lost: the window is narrowed to a few calls, not closed.
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1) {
    sigset_t continueOnly;
    sigemptyset(&continueOnly);
    sigaddset(&continueOnly, SIGCONT);
    const timespec now{};
    sigtimedwait(&continueOnly, nullptr, &now);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    sigaction(sig, &handler, nullptr);
    grab(gRecord.came[kContinue]);
    return true;
  }
  raise(sig);  // pending while it is blocked
  // Let in, the signal stops the process here; the SIGCONT that continues
  // it comes in at once and is dropped below.
  pthread_sigmask(SIG_UNBLOCK, &stopAndContinue, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(sig, &handler, nullptr);
  return grab(gRecord.came[kContinue]);
}

BackgroundTerminalUse::BackgroundTerminalUse() {
  sigset_t output;
  sigemptyset(&output);
  sigaddset(&output, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &output, &previous_);
}

BackgroundTerminalUse::~BackgroundTerminalUse() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

bool SignalEvents::endPending() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGHUP) == 1;
}

bool inForeground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

void ignoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void recordLineSettings(int fd, const termios* settings) {
  gRecord.haveLine.store(false);
  std::atomic_thread_fence(std::memory_order_seq_cst);  // cleared before the writes below
  if (settings == nullptr) return;
  gRecord.lineFd = fd;
  gRecord.line = *settings;
  gRecord.haveLine.store(true, std::memory_order_release);
}

void recordClosingBytes(int fd, std::string_view bytes) {
  gRecord.haveClosing.store(false);
  std::atomic_thread_fence(std::memory_order_seq_cst);  // cleared before the writes below
  if (fd < 0) return;
  gRecord.closingFd = fd;
  gRecord.closingLength = std::min(bytes.size(), gRecord.closing.size());
  std::memcpy(gRecord.closing.data(), bytes.data(), gRecord.closingLength);
  gRecord.haveClosing.store(true, std::memory_order_release);
}

}  // namespace terminal
