// The keyboard and the clock on Windows when the console is the user's:
// key records from the console's input, and one WaitForMultipleObjects on
// the input, the timer set to the next deadline and the event of the
// console's control signals.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "platform/platform.hpp"
#include "windows/clock.hpp"
#include "windows/control_events.hpp"

namespace windows {

// Keys from the console's input buffer (CONIN$), which is set to deliver
// every key and window size change as records, with no line editing, echo,
// Ctrl-C processing, mouse or quick edit; its mode is restored at the end.
class ConsoleHost final : public console::Host {
public:
  ConsoleHost(HANDLE input, ControlEvents& control, std::function<void()> resized);
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  console::TickUnits now() override { return clock_.now(); }
  void wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) override;
  void discardInput() override;
  // Gives the input its mode back; safe to call more than once.
  void restore();

private:
  // Delivers what the control handler saw and, when the console asks for a
  // key, the records waiting up to the first key; true when any key, break
  // or end came.
  bool deliver(console::InputSink& sink, console::KeyRead keys);

  HANDLE input_;
  ControlEvents& control_;
  std::function<void()> resized_;
  DWORD savedMode_ = 0;
  bool modeSaved_ = false;
  bool ended_ = false;
  Clock clock_;
  DeadlineTimer timer_;
};

}  // namespace windows
