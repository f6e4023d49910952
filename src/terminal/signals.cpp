#include "terminal/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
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
std::array<int, 2> gPipe{-1, -1};
// The descriptor readOrSignal() sleeps on, its usual file status flags, and
// whether a read on it is under way or about to start; a handler that finds
// one makes the descriptor non-blocking, so that the read ends at once
// (restarted after the handler, or not yet begun) instead of sleeping on.
std::atomic<int> gReadFd{-1};
std::atomic<int> gReadFlags{0};
std::atomic<bool> gReadArmed{false};
std::atomic<bool> gReadUnblocked{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
CrashRestorer gCrashRestorer = nullptr;

constexpr std::array<int, 6> kEventSignals{SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
// Signals that the process's own faults raise.
constexpr std::array<int, 7> kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// The other signals whose default action ends the process, sent from
// outside (the real-time signals too, added at run time). One that the
// tool was started with ignored stays ignored. SIGPIPE is ignored: a write
// that fails is reported as such.
constexpr std::array<int, 11> kFatalSignals{SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF,
                                            SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT, SIGIO};
// The dispositions found at start, by signal number, to put back.
std::array<struct sigaction, NSIG> gOld{};
std::array<bool, NSIG> gInstalled{};
// The signal mask found at start, to put back: the tool unblocks the
// signals it waits for, which a parent may have left blocked.
sigset_t gOldMask;
bool gMaskChanged = false;

void wake() {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
  if (gReadArmed.load()) {
    fcntl(gReadFd.load(), F_SETFL, gReadFlags.load() | O_NONBLOCK);
    gReadUnblocked.store(true);
  }
  errno = saved;
}

bool eventPending() {
  return gInterrupt != 0 || gTerminate != 0 || gHangup != 0 || gResize != 0 || gSuspend != 0 || gResumed != 0;
}

extern "C" void onEventSignal(int sig) {
  switch (sig) {
    case SIGINT:
      gInterrupt = 1;
      if (gBreakMark != nullptr) gBreakMark->set();
      break;
    case SIGHUP:
      gHangup = 1;
      [[fallthrough]];
    case SIGTERM:
      gTerminate = 1;
      if (gBreakMark != nullptr) gBreakMark->set();
      break;
    case SIGWINCH:
      gResize = 1;
      break;
    case SIGTSTP:
      gSuspend = 1;
      break;
    case SIGCONT:
      gResumed = 1;
      break;
    default:
      break;
  }
  wake();
}

// Puts the terminal back, then dies of the same signal with its default
// action: the signal is blocked while its handler runs, so the raised one
// is delivered as soon as the handler returns.
extern "C" void onCrashSignal(int sig) {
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
  action.sa_flags = SA_RESTART;
  if (sigaction(sig, &action, nullptr) != 0) return;
  gOld[static_cast<std::size_t>(sig)] = old;
  gInstalled[static_cast<std::size_t>(sig)] = true;
}

}  // namespace

SignalEvents::SignalEvents(console::BreakMark& breakMark) {
  gBreakMark = &breakMark;
  if (pipe(gPipe.data()) == 0) {
    for (int& fd : gPipe) {
      // With a standard stream not open, pipe() hands out its number, and
      // the tool would take its own wake-ups for typed keys: keep the pipe
      // above the three streams.
      if (fd <= STDERR_FILENO) {
        const int moved = fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
        close(fd);
        fd = moved;
      }
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int sig : kEventSignals) install(sig, onEventSignal, false);
  sigset_t events;
  sigemptyset(&events);
  for (int sig : kEventSignals) sigaddset(&events, sig);
  gMaskChanged = pthread_sigmask(SIG_UNBLOCK, &events, &gOldMask) == 0;
  for (int sig : kCrashSignals) install(sig, onCrashSignal, false);
  for (int sig : kFatalSignals) install(sig, onCrashSignal, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, onCrashSignal, true);
  // A write to a terminal that has gone away must not kill the tool before
  // it has put things back.
  signal(SIGPIPE, SIG_IGN);
}

SignalEvents::~SignalEvents() {
  for (std::size_t sig = 1; sig < gInstalled.size(); ++sig) {
    if (gInstalled[sig]) sigaction(static_cast<int>(sig), &gOld[sig], nullptr);
    gInstalled[sig] = false;
  }
  if (gMaskChanged) pthread_sigmask(SIG_SETMASK, &gOldMask, nullptr);
  gMaskChanged = false;
  gBreakMark = nullptr;
  gReadFd.store(-1);
  for (int& fd : gPipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int SignalEvents::wakeFd() const { return gPipe[0]; }

bool SignalEvents::setReadDescriptor(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return false;
  gReadFlags.store(flags);
  gReadFd.store(fd);
  return true;
}

ssize_t SignalEvents::readOrSignal(void* buffer, std::size_t size) {
  const int fd = gReadFd.load();
  gReadArmed.store(true);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ssize_t n = -1;
  int error = EINTR;
  // A signal from here on either is seen now or unblocks the read.
  if (!eventPending()) {
    n = read(fd, buffer, size);
    error = errno;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gReadArmed.store(false);
  if (gReadUnblocked.exchange(false)) fcntl(fd, F_SETFL, gReadFlags.load());
  if (n < 0 && error == EAGAIN) error = EINTR;  // only a handler unblocks it
  errno = error;
  return n;
}

PendingSignals SignalEvents::take() {
  std::array<char, 64> buffer{};
  while (read(gPipe[0], buffer.data(), buffer.size()) > 0) {
  }
  PendingSignals p;
  auto grab = [](volatile std::sig_atomic_t& flag) {
    const bool set = flag != 0;
    flag = 0;
    return set;
  };
  p.interrupt = grab(gInterrupt);
  p.terminate = grab(gTerminate);
  p.hangup = grab(gHangup);
  p.resize = grab(gResize);
  p.suspend = grab(gSuspend);
  p.resumed = grab(gResumed);
  return p;
}

void SignalEvents::stopProcess() {
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &old);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &old, nullptr);
  // The SIGCONT that ended this stop is the caller's to act on.
  gResumed = 0;
}

void setCrashRestorer(CrashRestorer restorer) { gCrashRestorer = restorer; }

}  // namespace terminal
