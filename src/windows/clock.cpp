#include "windows/clock.hpp"

#include <algorithm>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace windows {

Clock::Clock() {
  LARGE_INTEGER value{};
  QueryPerformanceFrequency(&value);
  frequency_ = value.QuadPart > 0 ? value.QuadPart : 1;
  QueryPerformanceCounter(&value);
  start_ = value.QuadPart;
}

console::TickUnits Clock::now() const {
  LARGE_INTEGER value{};
  QueryPerformanceCounter(&value);
  const std::int64_t elapsed = value.QuadPart - start_;
  // Timer counts in whole seconds and in the rest, so that the product
  // cannot overflow; 1/32 tick is 2048 timer counts.
  const std::int64_t counts =
      elapsed / frequency_ * console::kTimerRateHz + elapsed % frequency_ * console::kTimerRateHz / frequency_;
  return counts / (console::kTimerCountsPerTick / console::kUnitsPerTick);
}

DeadlineTimer::DeadlineTimer()
    : timer_(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS)) {
  // Before Windows 10 (1803) there is only the ordinary timer.
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

DeadlineTimer::~DeadlineTimer() {
  if (timer_ != nullptr) CloseHandle(timer_);
}

void DeadlineTimer::armIn(console::TickUnits units) {
  // Relative due times are negative, in 100 ns steps.
  const double hundredNs = console::unitsToSeconds(units) * 1e7;
  LARGE_INTEGER due{};
  due.QuadPart = -std::max<LONGLONG>(1, static_cast<LONGLONG>(hundredNs));
  SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
}

void waitFor(std::array<HANDLE, 3>& handles, DWORD count, DeadlineTimer& timer, const Clock& clock,
             std::optional<console::TickUnits> deadline) {
  if (deadline) {
    const console::TickUnits left = *deadline - clock.now();
    if (left <= 0) return;
    timer.armIn(left);
    handles[count++] = timer.handle();
  }
  if (count == 0) return;
  WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE);
}

}  // namespace windows
