// The console's clock and keyboard on a Linux process: the steady clock,
// key bytes read from a file descriptor (a terminal or a pipe) and decoded,
// and the signals that stand for Ctrl-Break, resizing and suspending.
#pragma once

#include <chrono>

#include "platform/platform.hpp"
#include "keys/key_decoder.hpp"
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

// The console's host on Linux, whether keys come from a terminal, a pipe
// or a file. Waits in one ppoll(): on the key input (only while the console
// asks for a key), on the display's output while the terminal has not taken
// it all, and on a timer set to the next deadline, with the signals the
// tool handles let in only there.
class LinuxHost : public console::Host {
public:
  LinuxHost(int inputFd, SignalEvents& signals, TerminalEvents& events);
  ~LinuxHost() override;
  LinuxHost(const LinuxHost&) = delete;
  LinuxHost& operator=(const LinuxHost&) = delete;

  keys::KeyDecoder& decoder() { return input_.decoder(); }
  // The reason (an errno value) a read of the input failed, which ended
  // it; 0 when none did.
  int readError() const { return readError_; }

  console::TickUnits now() override { return time_.now(); }
  void wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) override;
  void discardInput() override;
  void keyTakenAlone() override { input_.decoder().lineEndBelongsToLastKey(); }

private:
  bool readKeyBytes(console::InputSink& sink);

  int fd_;  // where keys are read
  bool terminal_;
  int readError_ = 0;
  SignalEvents& signals_;
  TerminalEvents& events_;
  int timerFd_;  // ends timed waits at the absolute moment
  SteadyTime time_;
  TerminalInput input_;
};

}  // namespace terminal
