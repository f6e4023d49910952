// The small interfaces through which the console meets the outside: the
// display, the keyboard, the clock and the tone output. A realisation on a
// real terminal implements them; tests use in-memory versions with a virtual
// clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/screen.hpp"

namespace console {

// The time base. The clock ticks once every 65536 counts of the timer,
// which counts at 1193182 Hz: 18.2 ticks a second, 54.925 ms each.
inline constexpr std::int64_t kTimerRateHz = 1193182;
inline constexpr std::int64_t kTimerCountsPerTick = 65536;
inline constexpr double kTimerHz = static_cast<double>(kTimerRateHz);

// Console time, in units of 1/32 of a clock tick (about 1.7 ms each).
using TickUnits = std::int64_t;
inline constexpr TickUnits kUnitsPerTick = 32;

// A span of console time in seconds.
constexpr double unitsToSeconds(TickUnits units) {
  return static_cast<double>(units) * static_cast<double>(kTimerCountsPerTick) / kTimerHz /
         static_cast<double>(kUnitsPerTick);
}

// Ctrl-Break's mark. Setting it is async-signal-safe, so a signal handler
// may set it directly.
class BreakMark {
public:
  void set() noexcept { set_.store(true, std::memory_order_relaxed); }
  void clear() noexcept { set_.store(false, std::memory_order_relaxed); }
  bool isSet() const noexcept { return set_.load(std::memory_order_relaxed); }

private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> set_{false};
};

// A key as the keyboard delivers it: a character code 1..255, or code 0
// with the scan code of a key that has no character.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Scan codes of the keys the console itself acts on.
inline constexpr std::uint8_t kScanLeft = 75;

// Receives what the keyboard and the signals deliver while the console waits.
class InputSink {
public:
  virtual void keyTyped(Key key) = 0;
  // Ctrl-Break: sets the break mark. Also safe to call from a signal handler
  // through BreakMark directly.
  virtual void breakPressed() = 0;
  // No key will ever come again (the keyboard is gone).
  virtual void inputEnded() = 0;
  // The tool is asked from outside to end (SIGTERM, a hang-up): it ends as
  // Ctrl-Break ends it, but at once, wherever it waits, pauses and tones
  // included.
  virtual void endRequested() = 0;

protected:
  virtual ~InputSink() = default;
};

// Shows the screen model to the operator.
class Display {
public:
  virtual ~Display() = default;
  // Brings what the operator sees up to date. Called before every wait, not
  // once per character written.
  virtual void present(const Screen& screen) = 0;
  // The same, told which rows may have changed since the last call (every
  // other row is as it was then), for a display that can use it.
  virtual void presentChanged(const Screen& screen, RowSet changedRows) {
    static_cast<void>(changedRows);
    present(screen);
  }
  // Screen selection switched to the tool's text mode.
  virtual void enterTextMode() {}
  // The end of the tool switches back to the mode found at start.
  virtual void restoreStartMode() {}
};

// The display of a run with nothing to draw on (keys from a file or a
// pipe): it shows nothing, and the console keeps the screen.
class NoDisplay final : public Display {
public:
  void present(const Screen&) override {}
};

// Whether a wait takes keys from the keyboard. Pauses, tones and the end
// take none: what is typed meanwhile stays in the keyboard until a key is
// asked for. A wait for a key takes what the next key needs and no more, so
// that keys the console never asks for are left to whoever reads the
// keyboard after the tool.
enum class KeyRead { None, Next };

// The clock tick counter and the keyboard, as one source of events: the
// console sleeps in wait() until a key, a signal or the deadline needs it.
class Host {
public:
  virtual ~Host() = default;
  // Time since the start, in 1/32 tick units.
  virtual TickUnits now() = 0;
  // Sleeps until input arrives or now() reaches the deadline (no deadline:
  // until input), delivering the keys it reads (as `keys` allows) and every
  // break and end request that came meanwhile to the sink. May return
  // early. Once input has ended it sleeps until the deadline; with no
  // deadline it returns at once.
  virtual void wait(std::optional<TickUnits> deadline, KeyRead keys, InputSink& sink) = 0;
  // Ctrl-Break discards every waiting key, including any the host holds.
  virtual void discardInput() {}
  // The key the console took last was read on its own, not as part of a
  // line (the exit prompt's key): keys that come as lines of text give it
  // the line end right after it.
  virtual void keyTakenAlone() {}
};

// The speaker.
class ToneOutput {
public:
  virtual ~ToneOutput() = default;
  // Starts sounding frequency hz for the given time; replaces any tone that
  // still sounds. The console calls it at the moment the tone begins.
  virtual void play(double hz, TickUnits duration) = 0;
  // Stops any tone at once.
  virtual void silence() = 0;
  // Called at the end of the tool after the last tone: returns once all that
  // was handed over has been heard.
  virtual void drain() {}
};

}  // namespace console
