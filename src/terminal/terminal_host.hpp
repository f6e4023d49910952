// The console's clock and keyboard on a Linux process: the steady clock,
// key bytes read from a file descriptor (a terminal or a pipe) and decoded,
// and the signals that stand for Ctrl-Break, resizing and suspending.
#pragma once

#include <chrono>
#include <functional>

#include "console/platform.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal_input.hpp"

namespace terminal {

// Console time from a steady clock: 1/32 tick units since the start.
class SteadyTime {
public:
  SteadyTime() : start_(std::chrono::steady_clock::now()) {}
  console::TickUnits now() const;
  // The steady-clock moment at which now() reaches units.
  std::chrono::steady_clock::time_point at(console::TickUnits units) const;

private:
  std::chrono::steady_clock::time_point start_;
};

// Converts between nanoseconds and 1/32 tick units (65536 / 1193182 / 32 s)
// exactly and without overflow for any run length.
console::TickUnits unitsFromNanoseconds(std::int64_t ns);
std::int64_t nanosecondsFromUnits(console::TickUnits units);  // rounded up

class TerminalHost : public console::Host {
public:
  // What the realisation does for the terminal's own events.
  struct Hooks {
    std::function<void()> resized;  // the terminal's size may have changed
    std::function<void()> suspend;  // about to stop: put the terminal back
    std::function<void()> resumed;  // continued: set it up and redraw
    // Output the terminal has not taken yet: while this gives a descriptor
    // the host also wakes when it can take more, and calls outputWritable.
    std::function<int()> pendingOutputFd;
    std::function<void()> outputWritable;
  };

  TerminalHost(int inputFd, SignalEvents& signals, Hooks hooks);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  KeyDecoder& decoder() { return input_.decoder(); }

  console::TickUnits now() override { return time_.now(); }
  void wait(std::optional<console::TickUnits> deadline, console::InputSink& sink) override;
  void discardInput() override;

private:
  // Reads what the terminal has, or, with untilSignal, sleeps in the read
  // until keys or a signal come.
  bool readInput(console::InputSink& sink, bool untilSignal);

  int fd_;           // where keys are read
  int readFd_ = -1;  // the tool's own blocking descriptor on the terminal, if any
  int pollFd_ = -1;  // and its own non-blocking one
  SignalEvents& signals_;
  SteadyTime time_;
  int timerFd_ = -1;  // timed waits end at an absolute moment of the clock
  std::function<int()> pendingOutputFd_;
  std::function<void()> outputWritable_;
  TerminalInput input_;
};

}  // namespace terminal
