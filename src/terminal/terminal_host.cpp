#include "terminal/terminal_host.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <numeric>

#include "terminal/own_terminal.hpp"

namespace terminal {
namespace {

using Clock = std::chrono::steady_clock;

// One unit is kTimerCountsPerTick / (kUnitsPerTick × kTimerRateHz) s, kept
// as an exact fraction of nanoseconds in lowest terms (1024e9 / 596591 ns)
// so that the products below stay within 64 bits.
constexpr std::int64_t kUnitNanosecondsTimesDenominator = console::kTimerCountsPerTick * 1'000'000'000;
constexpr std::int64_t kUnitDenominatorUnreduced = console::kUnitsPerTick * console::kTimerRateHz;
constexpr std::int64_t kUnitCommonFactor = std::gcd(kUnitNanosecondsTimesDenominator, kUnitDenominatorUnreduced);
constexpr std::int64_t kUnitNumerator = kUnitNanosecondsTimesDenominator / kUnitCommonFactor;  // ns
constexpr std::int64_t kUnitDenominator = kUnitDenominatorUnreduced / kUnitCommonFactor;
static_assert(kUnitNumerator == 1024'000'000'000 && kUnitDenominator == 596591);

constexpr unsigned long kTimerSlackNanoseconds = 1000;

// How long before a deadline of the console the host wakes: more than a
// wake-up takes on a loaded machine, and little processor time for a pause
// of a whole tick or more.
constexpr auto kDeadlineLead = std::chrono::microseconds(500);

}  // namespace

console::TickUnits unitsFromNanoseconds(std::int64_t ns) {
  const std::int64_t whole = ns / kUnitNumerator;
  const std::int64_t rest = ns % kUnitNumerator;
  return whole * kUnitDenominator + rest * kUnitDenominator / kUnitNumerator;
}

std::int64_t nanosecondsFromUnits(console::TickUnits units) {
  const std::int64_t whole = units / kUnitDenominator;
  const std::int64_t rest = units % kUnitDenominator;
  return whole * kUnitNumerator + (rest * kUnitNumerator + kUnitDenominator - 1) / kUnitDenominator;
}

console::TickUnits SteadyTime::now() const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
  return unitsFromNanoseconds(ns);
}

Clock::time_point SteadyTime::at(console::TickUnits units) const {
  return start_ + std::chrono::nanoseconds(nanosecondsFromUnits(units));
}

TerminalHost::TerminalHost(int inputFd, SignalEvents& signals, Hooks hooks)
    : fd_(inputFd),
      signals_(signals),
      pendingOutputFd_(std::move(hooks.pendingOutputFd)),
      outputWritable_(std::move(hooks.outputWritable)),
      input_({std::move(hooks.resized), std::move(hooks.suspend), [this] { signals_.stopProcess(); },
              std::move(hooks.resumed)}) {
  // A relative timeout runs late by a thousandth of its length; a timer set
  // to the moment itself ends within the process's timer slack, which is
  // cut from its default 50 µs so that a pause ends on its tick (the tool
  // sleeps through whole ticks, so the wake-ups it costs are few).
  prctl(PR_SET_TIMERSLACK, kTimerSlackNanoseconds);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  timerFd_ = aboveStandardStreams(timerFd_);
  // Keys are read from descriptors of the tool's own on the terminal, so
  // that their flags can be set without touching the one the shell shares.
  // With nothing else to wait for, one read() of the blocking one sleeps
  // until a key comes, with no poll() before it (a signal makes it
  // non-blocking for a moment); the other is polled with the rest and never
  // blocks, even should another reader of the terminal take the keys first.
  readFd_ = openOwnTerminal(fd_, O_RDONLY);
  pollFd_ = openOwnTerminal(fd_, O_RDONLY | O_NONBLOCK);
  if (readFd_ < 0 || pollFd_ < 0 || !signals_.setReadDescriptor(readFd_)) {
    for (int* own : {&readFd_, &pollFd_}) {
      if (*own >= 0) close(*own);
      *own = -1;
    }
  }
  if (pollFd_ >= 0) fd_ = pollFd_;
}

TerminalHost::~TerminalHost() {
  if (timerFd_ >= 0) close(timerFd_);
  if (readFd_ >= 0) close(readFd_);
  if (pollFd_ >= 0) close(pollFd_);
}

void TerminalHost::discardInput() {
  if (isatty(fd_) != 0) tcflush(fd_, TCIFLUSH);
  input_.discard();
}

bool TerminalHost::readInput(console::InputSink& sink, bool untilSignal) {
  std::array<char, 4096> buffer;  // not cleared: read() fills what is used
  const ssize_t n =
      untilSignal ? signals_.readOrSignal(buffer.data(), buffer.size()) : read(fd_, buffer.data(), buffer.size());
  if (n > 0) return input_.bytesRead(std::string_view(buffer.data(), static_cast<std::size_t>(n)), Clock::now(), sink);
  if (n < 0 && errno == EINTR && untilSignal) return input_.signalled(signals_.take(), sink);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  // End of file, or the terminal is gone (EIO): no key will come again.
  return input_.inputClosed(sink);
}

void TerminalHost::wait(std::optional<console::TickUnits> deadline, console::InputSink& sink) {
  for (;;) {
    std::optional<Clock::time_point> until;
    if (deadline) until = time_.at(*deadline);
    // Waking from a sleep takes tens of microseconds, more on a busy
    // machine: the console's own deadline is woken for a little before and
    // waited out on the processor, so that what follows it leaves on time.
    const std::optional<Clock::time_point> deadlineAt = until;
    if (const std::optional<Clock::time_point> held = input_.heldUntil()) {
      if (!until || *held < *until) until = held;
    }
    const bool onDeadline = until && until == deadlineAt;
    if (onDeadline) until = *until - kDeadlineLead;
    if (input_.ended() && !until) return;
    const int outputFd = pendingOutputFd_ ? pendingOutputFd_() : -1;
    if (!until && outputFd < 0 && readFd_ >= 0) {
      // Only keys and signals can end this wait.
      if (readInput(sink, true)) return;
      continue;
    }
    // The signals, the keys (until they end), the clock and the output.
    std::array<pollfd, 4> fds{pollfd{signals_.wakeFd(), POLLIN, 0}, pollfd{input_.ended() ? -1 : fd_, POLLIN, 0},
                              pollfd{-1, POLLIN, 0}, pollfd{outputFd, POLLOUT, 0}};

    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (until) {
      // steady_clock is CLOCK_MONOTONIC.
      const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(until->time_since_epoch()).count();
      itimerspec timer{};
      timer.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
      timer.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
      if (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0) timer.it_value.tv_nsec = 1;
      if (timerFd_ >= 0 && timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &timer, nullptr) == 0) {
        fds[2].fd = timerFd_;
      } else {
        const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        timeoutPtr = &timeout;
      }
    }
    const int ready = ppoll(fds.data(), fds.size(), timeoutPtr, nullptr);
    bool delivered = false;
    bool timedOut = ready == 0;
    if (ready > 0) {
      if ((fds[0].revents & POLLIN) != 0) delivered |= input_.signalled(signals_.take(), sink);
      if (fds[1].fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) delivered |= readInput(sink, false);
      if (fds[1].fd >= 0 && (fds[1].revents & POLLNVAL) != 0) delivered |= input_.inputClosed(sink);
      if (fds[2].revents != 0) {
        std::uint64_t expirations = 0;
        [[maybe_unused]] const ssize_t n = read(timerFd_, &expirations, sizeof expirations);
        timedOut = true;
      }
      if (fds[3].revents != 0 && outputWritable_) outputWritable_();
    }
    delivered |= input_.expire(Clock::now(), sink);
    if (delivered) return;
    if (timedOut && onDeadline && *deadlineAt - Clock::now() <= kDeadlineLead) {
      while (Clock::now() < *deadlineAt) {
        // At most kDeadlineLead on the processor.
      }
      return;
    }
    if (deadline && time_.now() >= *deadline) return;
    if (ready < 0 && errno != EINTR) return;
    // A resize, an ESC still waiting for its sequence, or an early wake:
    // sleep on.
    if (timedOut && !input_.heldUntil() && deadline) return;
  }
}

}  // namespace terminal
