#include "terminal/linux_host.hpp"

#include <poll.h>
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

timespec asTimespec(std::chrono::nanoseconds time) {
  const std::int64_t ns = std::max<std::int64_t>(time.count(), 0);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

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

LinuxHost::LinuxHost(int inputFd, SignalEvents& signals, TerminalEvents& events)
    : fd_(inputFd),
      terminal_(isatty(inputFd) != 0),
      signals_(signals),
      events_(events),
      // Numbered above the standard streams: with standard input closed,
      // it would otherwise be read as the keyboard.
      timerFd_(aboveStandardStreams(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC))),
      input_(events) {}

LinuxHost::~LinuxHost() {
  if (timerFd_ >= 0) close(timerFd_);
}

void LinuxHost::discardInput() {
  // From the background what is typed is the shell's, and the terminal is
  // not the tool's to touch.
  if (terminal_ && inForeground(fd_)) tcflush(fd_, TCIFLUSH);
  input_.discard();
}

// Reads one byte. The console asked for the next key only, and one read()
// of a larger buffer could take what is typed after it (an S at the exit
// prompt and the shell's next command at once): what the tool never asks
// for must stay in the terminal for whoever reads it next. The wait comes
// back here for each byte of a longer key; a key is a few bytes.
bool LinuxHost::readKeyBytes(console::InputSink& sink) {
  char byte = 0;
  const ssize_t n = read(fd_, &byte, 1);
  if (n > 0) return input_.bytesRead(std::string_view(&byte, 1), Clock::now(), sink);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // The end of the input, or a terminal that is gone (EIO), ends it; any
  // other failure ends it too, and is reported.
  if (n < 0 && !(errno == EIO && terminal_)) readError_ = errno;
  return input_.inputClosed(sink);
}

void LinuxHost::wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) {
  for (;;) {
    const bool reading = keys == console::KeyRead::Next && !input_.ended();
    // The deadline is an absolute moment of the clock, and each time round
    // the timeout is counted from now to it, so lateness never adds up.
    std::optional<Clock::time_point> until;
    if (deadline) until = time_.at(*deadline);
    if (const std::optional<Clock::time_point> held = input_.heldUntil(); held && (!until || *held < *until)) {
      until = held;
    }
    if (input_.ended() && !until) return;
    const int outputFd = events_.pendingOutputFd();
    std::array<pollfd, 3> fds{pollfd{reading ? fd_ : -1, POLLIN, 0}, pollfd{outputFd, POLLOUT, 0},
                              pollfd{-1, POLLIN, 0}};
    timespec timeout{};
    if (until) {
      // The timeout alone may end up to a thousandth of its length late
      // (the kernel's allowance for poll timeouts); a timer set to the
      // moment itself ends within the usual few tens of microseconds, so
      // that a pause ends on its tick. The timeout stays as a backstop.
      timeout = asTimespec(std::chrono::ceil<std::chrono::nanoseconds>(*until - Clock::now()));
      // steady_clock is CLOCK_MONOTONIC.
      const itimerspec at{{}, asTimespec(std::chrono::ceil<std::chrono::nanoseconds>(until->time_since_epoch()))};
      if (timerFd_ >= 0 && timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &at, nullptr) == 0) fds[2].fd = timerFd_;
    }
    // The handled signals come in only here; their handlers set flags.
    const int ready = ppoll(fds.data(), fds.size(), until ? &timeout : nullptr, &signals_.waitMask());
    const int error = errno;
    if (ready > 0) signals_.takePending();
    bool delivered = input_.signalled(SignalEvents::take(), sink);
    if (ready > 0) {
      if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) delivered |= readKeyBytes(sink);
      // Standard input not open: a read error, as read() would give.
      if ((fds[0].revents & POLLNVAL) != 0) {
        readError_ = EBADF;
        delivered |= input_.inputClosed(sink);
      }
      if (fds[1].revents != 0) events_.outputWritable();
    }
    delivered |= input_.expire(Clock::now(), sink);
    if (delivered || (deadline && time_.now() >= *deadline)) return;
    if (ready < 0 && error != EINTR) return;
  }
}

}  // namespace terminal
