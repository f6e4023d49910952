// A program run in a pseudo-terminal of 80 × 25, with every byte it writes
// kept and timed as it arrives, for the benchmark command.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;

// The terminal's own cursor-show and cursor-hide sequences (xterm-256color):
// the tool shows its cursor only while a field is being typed.
inline constexpr std::string_view kCursorShow = "\x1b[?25h";
inline constexpr std::string_view kCursorHide = "\x1b[?25l";

// Where a wanted piece of output was complete: the moment the chunk that
// completed it arrived, and its offset just past it in the raw output.
struct Hit {
  Clock::time_point at;
  std::size_t rawEnd = 0;
};

// Processor time and memory of a running child, from /proc.
struct CpuSample {
  double statSeconds = 0;   // utime + stime, in clock ticks of _SC_CLK_TCK
  double onCpuSeconds = 0;  // the sum of its threads' run time, in ns steps
};

class PtyChild {
public:
  enum class Kind {
    Program,  // argv as given, the line left as the pty starts it
    RawCat,   // cat, on a line set raw (no echo) by the child before it runs
  };

  // Starts argv[0] (looked up in PATH) with TERM, the UTF-8 locale and the
  // sound switched off. Throws std::runtime_error when no pty can be had.
  PtyChild(const std::vector<std::string>& argv, Kind kind = Kind::Program);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  Clock::time_point started() const { return started_; }
  pid_t pid() const { return pid_; }

  // Writes bytes as typed on the terminal's keyboard; returns the moment
  // the write was done.
  Clock::time_point send(std::string_view bytes);

  // Waits for raw bytes (escape sequences included) at or after `from`.
  std::optional<Hit> waitRaw(std::string_view bytes, std::size_t from, Duration timeout);
  // Waits for text that the terminal shows, escape sequences and control
  // characters left out, in the output at or after raw offset `from`.
  std::optional<Hit> waitVisible(std::string_view text, std::size_t from, Duration timeout);
  // Waits for any byte at or after `from`.
  std::optional<Hit> waitAny(std::size_t from, Duration timeout);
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

  const std::string& output() const { return raw_; }
  std::size_t size() const { return raw_.size(); }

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
  void reap(bool block);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool outputEnded_ = false;
  int status_ = 0;
  Clock::time_point started_;
  Clock::time_point endedAt_;
  std::string raw_;
  std::string visible_;
  std::vector<Chunk> chunks_;
  int escapeState_ = 0;
};

}  // namespace bench
