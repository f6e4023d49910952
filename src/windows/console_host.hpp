// The keyboard and the clock on Windows: key records from the console's
// input, or bytes from a pipe or a file in scripted mode; the time from
// QueryPerformanceCounter; and one WaitForMultipleObjects on the input, a
// high-resolution waitable timer set to the next deadline and the event of
// the console's control signals.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/platform.hpp"
#include "keys/key_decoder.hpp"

namespace windows {

// Console time from the performance counter.
class Clock {
public:
  Clock();
  console::TickUnits now() const;

private:
  std::int64_t start_ = 0;
  std::int64_t frequency_ = 1;
};

// The console's control signals for the whole process: Ctrl-C and
// Ctrl-Break set the break mark; closing the window, logoff and shutdown
// ask the tool to end and hold Windows back until the console is given
// back (released()), at most kCloseWait.
class ControlEvents {
public:
  explicit ControlEvents(console::BreakMark& breakMark);
  ~ControlEvents();
  ControlEvents(const ControlEvents&) = delete;
  ControlEvents& operator=(const ControlEvents&) = delete;

  // Signalled whenever a control signal came.
  HANDLE event() const { return event_; }
  // Whether Ctrl-C or Ctrl-Break came since the last call.
  bool takeBreak() { return breakCame_.exchange(false); }
  bool endRequested() const { return endRequested_.load(); }
  // The tool has given the console back: a close may go ahead.
  void released();

  // Windows ends the process 5 s after a close; the tool is back well before.
  static constexpr DWORD kCloseWait = 4000;

private:
  static BOOL WINAPI handler(DWORD type);
  BOOL handle(DWORD type);

  console::BreakMark& breakMark_;
  HANDLE event_;
  HANDLE released_;
  std::atomic<bool> breakCame_{false};
  std::atomic<bool> endRequested_{false};
};

// The waitable timer, high-resolution where Windows has it (10 and later).
class DeadlineTimer {
public:
  DeadlineTimer();
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  HANDLE handle() const { return timer_; }
  // Arms the timer to fire `units` of console time from now.
  void armIn(console::TickUnits units);

private:
  HANDLE timer_;
};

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

// Keys from standard input when it is a pipe or a file (scripted mode),
// decoded as the Linux tool decodes bytes from a pipe: UTF-8 to code page
// 437, Enter as CR, ESC always Esc. A reading thread hands the bytes over,
// so that the wait is the same one.
class StreamHost final : public console::Host {
public:
  StreamHost(HANDLE input, ControlEvents& control);
  ~StreamHost() override;
  StreamHost(const StreamHost&) = delete;
  StreamHost& operator=(const StreamHost&) = delete;

  console::TickUnits now() override { return clock_.now(); }
  void wait(std::optional<console::TickUnits> deadline, console::KeyRead keys, console::InputSink& sink) override;
  void discardInput() override;

  // An escape sequence cut off by the end of what came waits this long for
  // its rest.
  static constexpr console::TickUnits kSequenceWait = 15;  // about 25 ms

private:
  // What the reading thread and the host share. The thread may still be
  // blocked in a read when the tool ends: it is left behind, holding its
  // share.
  struct Channel;
  bool deliver(console::InputSink& sink, console::KeyRead keys);

  ControlEvents& control_;
  Clock clock_;
  DeadlineTimer timer_;
  std::shared_ptr<Channel> channel_;
  bool endDelivered_ = false;
  terminal::KeyDecoder decoder_;
  std::optional<console::TickUnits> heldSince_;
};

}  // namespace windows
