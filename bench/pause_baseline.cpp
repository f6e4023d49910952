// crc16calc-baseline-pause: the floor of the benchmark's pause measure. For
// each digit d it reads it waits d seconds from the moment it read it, as
// exactly as a process can (a timer set to the moment less 500 µs, the rest
// waited out on the processor), then writes a bell; q ends it. Timed from
// the send of the digit to the bell's arrival, less d seconds, it shows what
// the way to a sleeping program and back through the pseudo-terminal adds to
// a pause that ends on time. It is a baseline, not a part of the tool.

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

void waitUntil(int timer, Clock::time_point moment) {
  const auto wake = moment - std::chrono::microseconds(500);
  const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(wake.time_since_epoch()).count();
  itimerspec wakeAt{};
  wakeAt.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
  wakeAt.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
  if (timer >= 0 && timerfd_settime(timer, TFD_TIMER_ABSTIME, &wakeAt, nullptr) == 0) {
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t n = read(timer, &expirations, sizeof expirations);
  }
  while (Clock::now() < moment) {
  }
}

}  // namespace

int main() {
  termios raw{};
  if (tcgetattr(STDIN_FILENO, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  prctl(PR_SET_TIMERSLACK, 1000UL);
  const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  for (;;) {
    char key = 0;
    const ssize_t n = read(STDIN_FILENO, &key, 1);
    const Clock::time_point read = Clock::now();
    if (n <= 0 || key == 'q') return 0;
    if (key < '1' || key > '9') continue;
    waitUntil(timer, read + std::chrono::seconds(key - '0'));
    const char bell = '\a';
    if (write(STDOUT_FILENO, &bell, 1) != 1) return 1;
  }
}
