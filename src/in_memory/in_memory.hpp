// The console's outside world in memory: a virtual clock under which pauses
// and tones take no real time, scripted keys, a display that keeps what it
// was shown, and a speaker that records its tones. Tests and fuzz targets
// drive whole runs of the tool with these.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "console/console.hpp"
#include "platform/platform.hpp"
#include "console/text.hpp"

namespace console {

// Ctrl-Break, as a scripted event.
struct BreakEvent {
  friend bool operator==(const BreakEvent&, const BreakEvent&) = default;
};

// A request from outside to end the tool (SIGTERM), as a scripted event.
struct EndRequestEvent {
  friend bool operator==(const EndRequestEvent&, const EndRequestEvent&) = default;
};

// A host whose clock only moves when the console sleeps: a wait jumps to its
// deadline or to the next scripted event, whichever comes first.
class VirtualHost : public Host {
public:
  using Event = std::variant<Key, BreakEvent, EndRequestEvent>;

  TickUnits now() override { return now_; }
  // Jumps to the deadline or the next scripted event. After the last one, a
  // wait with no deadline reports the end of input.
  // Keys are delivered as they come due whatever `keys` says: in memory
  // nothing reads the keyboard after the tool.
  void wait(std::optional<TickUnits> deadline, KeyRead keys, InputSink& sink) override;
  void discardInput() override { ++discards_; }

  // Scripts keys typed at a time (default: at once, before the tool reads).
  void type(TextView keys, TickUnits at = 0);
  void typeKey(Key key, TickUnits at = 0);
  void pressBreak(TickUnits at = 0);
  void requestEnd(TickUnits at = 0);
  int discards() const { return discards_; }
  // Every point in time at which the console slept, and until when.
  struct Sleep {
    TickUnits from;
    std::optional<TickUnits> deadline;
    KeyRead keys;
  };
  const std::vector<Sleep>& sleeps() const { return sleeps_; }

private:
  struct Scheduled {
    TickUnits at;
    Event event;
  };
  void deliverDue(InputSink& sink, bool& delivered);
  void schedule(TickUnits at, Event event);

  TickUnits now_ = 0;
  std::vector<Scheduled> events_;  // kept in time order
  std::size_t next_ = 0;
  bool ended_ = false;
  int discards_ = 0;
  std::vector<Sleep> sleeps_;
};

class MemoryDisplay : public Display {
public:
  void present(const Screen& screen) override {
    last = screen;
    ++presents;
  }
  void enterTextMode() override { ++modeChanges; }
  void restoreStartMode() override {
    ++modeChanges;
    restored = true;
  }

  Screen last;
  int presents = 0;
  int modeChanges = 0;
  bool restored = false;
};

class RecordingSpeaker : public ToneOutput {
public:
  struct Played {
    TickUnits at;
    double hz;
    TickUnits duration;
  };
  explicit RecordingSpeaker(Host& host) : host_(host) {}
  void play(double hz, TickUnits duration) override { played.push_back({host_.now(), hz, duration}); }
  void silence() override { silenced.push_back(host_.now()); }
  void drain() override { ++drains; }

  std::vector<Played> played;
  std::vector<TickUnits> silenced;
  int drains = 0;

private:
  Host& host_;
};

// A console with its in-memory outside world, ready to use.
struct InMemoryConsole {
  VirtualHost host;
  MemoryDisplay display;
  RecordingSpeaker speaker{host};
  BreakMark breakMark;
  Console console{display, host, speaker, breakMark};
};

// Converts a run's end into its status; other exceptions pass.
template <class F>
int runToEnd(F&& f) {
  try {
    f();
  } catch (const ToolEnd& end) {
    return end.status();
  }
  return -1;
}

// A screen row as text (codes as they are), for tests and diagnostics.
Text rowText(const Screen& screen, int row);

}  // namespace console
