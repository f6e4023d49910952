// The Windows figures, measured under Wine: crc16calc.exe on a pseudo
// console side by side with the smallest echo program (echo_baseline.cpp),
// and the timer the tool's pauses wait on. Prints a table; never fails on
// a figure.
//
//   key echo      time from a key record written to its echo read back
//   CPU per key   the program's user + kernel time over the keys, per key
//   CPU waiting   the program's time while it waits 2 s for a key
//   pause wake    lateness of each wake at a clock tick, in 1/32 tick, for
//                 the high-resolution waitable timer and for Sleep()
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "pseudo_console.hpp"
#include "windows/clock.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double processSeconds(HANDLE process) {
  FILETIME created{}, ended{}, kernel{}, user{};
  GetProcessTimes(process, &created, &ended, &kernel, &user);
  auto seconds = [](FILETIME t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double highest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

struct EchoFigures {
  bool measured = false;
  std::vector<double> echoMs;
  double cpuPerKeyMs = 0;
  double cpuWaitingMs = 0;
};

// Types `keys` keys one at a time at row 12 from `firstColumn`, each
// awaited in its cell before the next.
EchoFigures measureEcho(const std::wstring& program, const std::wstring& arguments, int firstColumn, int keys,
                        bool waitForPrompt) {
  EchoFigures figures;
  wintest::PseudoConsoleSession s(arguments, {L"CRC16CALC_SOUND=off"}, program);
  if (!s.started()) return figures;
  if (waitForPrompt && !s.waitFor([&] { return s.cursor().visible && s.rowText(12).starts_with(L" Numero"); })) {
    return figures;
  }
  Sleep(200);
  const double idleStart = processSeconds(s.process());
  Sleep(2000);
  figures.cpuWaitingMs = (processSeconds(s.process()) - idleStart) * 1000;
  const double cpuStart = processSeconds(s.process());
  for (int i = 0; i < keys; ++i) {
    const wchar_t c = static_cast<wchar_t>(L'0' + i % 10);
    const int column = firstColumn + i;
    const auto start = Clock::now();
    s.press(static_cast<WORD>(c), c);
    // Polled without sleeping, so that the figure is not the poll's.
    bool shown = false;
    while (!shown && Clock::now() - start < std::chrono::seconds(5)) {
      shown = s.cells()[static_cast<std::size_t>(11 * 80 + column - 1)].Char.UnicodeChar == c;
      if (!shown) Sleep(0);
    }
    if (!shown) return figures;
    figures.echoMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  figures.cpuPerKeyMs = (processSeconds(s.process()) - cpuStart) * 1000 / keys;
  figures.measured = true;
  s.press(VK_ESCAPE, 27);
  s.press('C', 3, LEFT_CTRL_PRESSED);
  return figures;
}

// Waits for `ticks` clock tick changes as a pause does and gives the
// lateness of each wake in 1/32 tick.
std::vector<double> pauseLateness(int ticks, bool waitableTimer) {
  windows::Clock clock;
  windows::DeadlineTimer timer;
  std::vector<double> lateness;
  for (int i = 0; i < ticks; ++i) {
    const console::TickUnits now = clock.now();
    const console::TickUnits deadline = (now / console::kUnitsPerTick + 1) * console::kUnitsPerTick;
    while (clock.now() < deadline) {
      const console::TickUnits left = deadline - clock.now();
      if (waitableTimer) {
        timer.armIn(left);
        WaitForSingleObject(timer.handle(), INFINITE);
      } else {
        Sleep(static_cast<DWORD>(std::max(1.0, console::unitsToSeconds(left) * 1000)));
      }
    }
    lateness.push_back(static_cast<double>(clock.now() - deadline));
  }
  return lateness;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool quick = argc > 1 && std::wstring(argv[1]) == L"--quick";
  const int keys = quick ? 5 : 40;
  const std::wstring folder = wintest::programFolder();
  std::printf("Windows figures under Wine (%d keys, 2 s waiting, %d ticks of pauses)\n\n", keys, quick ? 18 : 90);
  std::printf("%-22s %14s %14s %14s %14s\n", "program", "echo median", "echo max", "CPU per key", "CPU 2 s wait");
  auto row = [](const char* name, const EchoFigures& f) {
    if (!f.measured) {
      std::printf("%-22s %14s\n", name, "not measured");
      return;
    }
    std::printf("%-22s %11.2f ms %11.2f ms %11.3f ms %11.2f ms\n", name, median(f.echoMs), highest(f.echoMs),
                f.cpuPerKeyMs, f.cpuWaitingMs);
  };
  row("crc16calc.exe", measureEcho(folder + L"crc16calc.exe", L"", 20, keys, true));
  row("echo baseline", measureEcho(folder + L"crc16calc-echo-baseline.exe", L"", 1, keys, false));
  row("echo baseline --wait", measureEcho(folder + L"crc16calc-echo-baseline.exe", L"--wait", 1, keys, false));

  const int ticks = quick ? 18 : 90;
  const std::vector<double> timer = pauseLateness(ticks, true);
  const std::vector<double> sleep = pauseLateness(ticks, false);
  std::printf("\n%-22s %14s %14s\n", "pause wake at a tick", "median late", "max late");
  std::printf("%-22s %9.0f/32 tick %9.0f/32 tick\n", "waitable timer", median(timer), highest(timer));
  std::printf("%-22s %9.0f/32 tick %9.0f/32 tick\n", "Sleep()", median(sleep), highest(sleep));
  return 0;
}
