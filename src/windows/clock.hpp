// Time on Windows: the console's clock from QueryPerformanceCounter, the
// high-resolution waitable timer set to the next deadline, and the one wait
// of both hosts on their handles and that timer.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/platform.hpp"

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

// Waits for the first of `handles` (the first `count` of them), or for the
// deadline with the timer.
void waitFor(std::array<HANDLE, 3>& handles, DWORD count, DeadlineTimer& timer, const Clock& clock,
             std::optional<console::TickUnits> deadline);

}  // namespace windows
