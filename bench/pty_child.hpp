// A program run in a pseudo-terminal of 80 × 25, with every byte it writes
// kept and timed as it arrives, for the benchmark command. This is the one
// place where the benchmark starts programs; it starts them through the
// tests' launcher and reads screens through their terminal emulator.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pty_process.hpp"
#include "support/terminal_emulator.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;

// Where a wanted piece of output was complete: the moment the chunk that
// completed it arrived, and its offset just past it in the raw output.
struct Hit {
  Clock::time_point at;
  std::size_t rawEnd = 0;
};

// Processor time of a running child, from /proc.
struct CpuSample {
  double statSeconds = 0;   // utime + stime, in clock ticks of _SC_CLK_TCK
  double onCpuSeconds = 0;  // the sum of its threads' run time, in ns steps
};

// One cell as a terminal shows it: the character and its rendition.
struct ShownCell {
  std::uint32_t ch = ' ';
  int fg = -1;  // palette index, -1 the terminal's default, -2 direct colour
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  bool operator==(const ShownCell&) const = default;
};

// What the terminal shows: every cell, and the cursor when it is visible.
struct ShownScreen {
  std::vector<ShownCell> cells;
  bool cursorVisible = false;
  int cursorRow = 0;  // from 0
  int cursorColumn = 0;
  bool operator==(const ShownScreen&) const = default;
  // How many cells differ from another screen of the same size.
  std::size_t cellsDifferingFrom(const ShownScreen& other) const;
};

class PtyChild {
public:
  enum class Kind {
    Program,  // argv as given, the line left as the pty starts it
    RawLine,  // argv on a line made raw (no echo) before it starts
  };
  struct Options {
    Kind kind = Kind::Program;
    // CRC16CALC_SOUND for the child: nullopt leaves it unset, the tool's
    // default as a user has it.
    std::optional<std::string> sound = "off";
    // Reads the output through a terminal emulator as well (screen()).
    bool emulate = false;
  };

  // Starts argv[0] (looked up in PATH) with TERM=xterm-256color and the
  // UTF-8 locale. Throws std::runtime_error (std::system_error) when no pty
  // or process can be had.
  PtyChild(const std::vector<std::string>& argv, const Options& options);
  explicit PtyChild(const std::vector<std::string>& argv) : PtyChild(argv, Options{}) {}
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Taken as the launch begins, before the pty is opened and the child
  // forked.
  Clock::time_point started() const { return process_.started(); }
  pid_t pid() const { return process_.pid(); }

  // Writes bytes as typed on the terminal's keyboard; returns the moment
  // just before the write, when the keys were sent.
  Clock::time_point send(std::string_view bytes);
  // The same at a given moment: sleeps to just before it, then spins.
  Clock::time_point sendAt(std::string_view bytes, Clock::time_point at);

  // Waits for raw bytes (escape sequences included) at or after `from`.
  std::optional<Hit> waitRaw(std::string_view bytes, std::size_t from, Duration timeout);
  // Waits for text that the terminal shows, escape sequences and control
  // characters left out, in the output at or after raw offset `from`.
  std::optional<Hit> waitVisible(std::string_view text, std::size_t from, Duration timeout);
  // Waits for any byte at or after `from`.
  std::optional<Hit> waitAny(std::size_t from, Duration timeout);
  // Waits until a row of the emulated terminal shows `text` (ASCII; other
  // characters there count as '?') (emulate only).
  std::optional<Hit> waitShown(std::string_view text, Duration timeout);
  // Waits until the emulated terminal shows `screen` (emulate only).
  std::optional<Hit> waitScreen(const ShownScreen& screen, Duration timeout);
  // Waits until the emulated terminal shows the cursor at row, column
  // (from 0), or hides it when `at` is nullopt (emulate only).
  std::optional<Hit> waitCursor(std::optional<std::pair<int, int>> at, Duration timeout);
  // Reads until nothing has come for `quiet` (or `timeout` has passed);
  // returns when the last byte came, or nullopt on timeout.
  std::optional<Clock::time_point> waitQuiet(Duration quiet, Duration timeout);
  // Reads and keeps output for a while.
  void pumpFor(Duration duration);

  // Waits for the end of the output (every holder of the line has closed
  // it) and reaps the child: its exit status, or nullopt on timeout.
  std::optional<int> waitExit(Duration timeout);
  Clock::time_point endedAt() const { return endedAt_; }

  std::optional<CpuSample> cpu() const;
  // VmHWM from /proc/PID/status, in KiB.
  std::optional<long> peakResidentKiB() const;
  // The write system calls the child has made so far (syscw of
  // /proc/PID/io, all threads); only while it runs.
  std::optional<long long> writeCalls() const;

  const std::string& output() const { return raw_; }
  std::size_t size() const { return raw_.size(); }
  // What the emulated terminal shows now (emulate only).
  ShownScreen screen() const;

private:
  struct Chunk {
    Clock::time_point at;
    std::size_t rawEnd;
    std::size_t visibleEnd;
  };

  // Reads what has come, waiting until `until` at most; false at the
  // deadline or the end of the output.
  bool readSome(Clock::time_point until);
  void keepVisible(std::string_view bytes);
  std::size_t visibleOffsetOf(std::size_t rawOffset) const;
  Hit hitAt(std::size_t rawEnd) const;
  std::optional<Hit> waitFor(std::string_view text, std::size_t from, Duration timeout, bool visible);

  testsupport::PtyProcess process_;
  bool outputEnded_ = false;
  Clock::time_point endedAt_;
  std::string raw_;
  std::string visible_;
  std::vector<Chunk> chunks_;
  int escapeState_ = 0;
  std::unique_ptr<testsupport::TerminalEmulator> terminal_;
};

}  // namespace bench
