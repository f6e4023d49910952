#include "terminal/terminal_host.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

namespace terminal {
namespace {

using Clock = std::chrono::steady_clock;

// One unit is 65536 / (32 × 1193182) s = 1024e9 / 596591 ns.
constexpr std::int64_t kUnitNumerator = 1024'000'000'000;  // ns
constexpr std::int64_t kUnitDenominator = 596591;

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
      input_({std::move(hooks.resized), std::move(hooks.suspend), [this] { signals_.stopProcess(); },
              std::move(hooks.resumed)}) {}

void TerminalHost::discardInput() {
  if (isatty(fd_) != 0) tcflush(fd_, TCIFLUSH);
  input_.discard();
}

bool TerminalHost::readInput(console::InputSink& sink) {
  std::array<char, 4096> buffer{};
  const ssize_t n = read(fd_, buffer.data(), buffer.size());
  if (n > 0) return input_.bytesRead(std::string_view(buffer.data(), static_cast<std::size_t>(n)), Clock::now(), sink);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  // End of file, or the terminal is gone (EIO): no key will come again.
  return input_.inputClosed(sink);
}

void TerminalHost::wait(std::optional<console::TickUnits> deadline, console::InputSink& sink) {
  for (;;) {
    std::optional<Clock::time_point> until;
    if (deadline) until = time_.at(*deadline);
    if (const std::optional<Clock::time_point> held = input_.heldUntil()) {
      if (!until || *held < *until) until = held;
    }
    std::array<pollfd, 2> fds{pollfd{signals_.wakeFd(), POLLIN, 0}, pollfd{fd_, POLLIN, 0}};
    const nfds_t count = input_.ended() ? 1 : 2;
    if (input_.ended() && !until) return;

    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (until) {
      const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      timeoutPtr = &timeout;
    }
    const int ready = ppoll(fds.data(), count, timeoutPtr, nullptr);
    bool delivered = false;
    if (ready > 0) {
      if ((fds[0].revents & POLLIN) != 0) delivered |= input_.signalled(signals_.take(), sink);
      if (count > 1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) delivered |= readInput(sink);
      if (count > 1 && (fds[1].revents & POLLNVAL) != 0) delivered |= input_.inputClosed(sink);
    }
    delivered |= input_.expire(Clock::now(), sink);
    if (delivered) return;
    if (deadline && time_.now() >= *deadline) return;
    if (ready < 0 && errno != EINTR) return;
    // A resize, an ESC still waiting for its sequence, or an early wake:
    // sleep on.
    if (ready == 0 && !input_.heldUntil() && deadline) return;
  }
}

}  // namespace terminal
