// The terminal side of the tool: the key reader with its timeouts and the
// signal and resize events, driven by a script of typed keys, strings and
// reports that terminals send on their own, pauses and signals, with the
// bytes split into any pieces and delayed within each key or string by
// less than its timeout.
//
// Checked, first on the terminal input alone:
// - exactly the typed keys arrive, in order: no byte of a control string
//   or a report reaches the tool, whatever the pieces and the delays;
// - Ctrl-Break, the end requests and the terminal's events reach the
//   console and the hooks as their rules say, and nothing comes after the
//   input has ended;
// then on whole runs of the tool on the in-memory console, with a host
// that waits in virtual time as the terminal host does:
// - without Ctrl-Break or an end request, the run ends with the same
//   status, report and screen as a run given the typed keys alone;
// - with them, it ends with status 0 or a stop report, and an end request
//   ends it within 100 ms wherever the tool waits.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "calculator/calculator.hpp"
#include "console/console.hpp"
#include "console/errors.hpp"
#include "in_memory/in_memory.hpp"
#include "platform/platform.hpp"
#include "fuzz_check.hpp"
#include "terminal/signals.hpp"
#include "terminal/linux_host.hpp"
#include "terminal/terminal_input.hpp"

namespace {

using console::Key;
using Clock = terminal::TerminalInput::Clock;
using Nanoseconds = std::int64_t;

constexpr Nanoseconds kMs = 1'000'000;
constexpr Nanoseconds kSequenceTimeout = std::chrono::nanoseconds(terminal::TerminalInput::kSequenceTimeout).count();
constexpr Nanoseconds kStringTimeout = std::chrono::nanoseconds(terminal::TerminalInput::kStringTimeout).count();

Clock::time_point at(Nanoseconds ns) { return Clock::time_point{} + std::chrono::nanoseconds(ns); }

// ---------------------------------------------------------------- script

// What the console and the hooks are told, as one log.
struct Told {
  enum class Kind { Key, Break, InputEnded, EndRequested, Resized, Suspend, Continued };
  Kind kind;
  Key key{};
  friend bool operator==(const Told&, const Told&) = default;
};

struct Bytes {
  std::string bytes;
};
using Event = std::variant<Bytes, terminal::PendingSignals>;

struct TimedEvent {
  Nanoseconds at;
  Event event;
};

struct Script {
  std::vector<TimedEvent> events;  // in time order
  std::vector<Told> expected;      // what the terminal input must tell
  std::vector<Key> keys;           // the typed keys, for a run without them
  bool breaksOrEnds = false;       // Ctrl-Break, SIGTERM or SIGHUP in it
  std::optional<Nanoseconds> firstEndRequest;
};

struct KeyBytes {
  std::string_view bytes;
  Key key;
};

// Keys as terminals send them. Bytes that make no key, and the keys that
// the timeouts decide (a lone ESC), are made apart.
constexpr KeyBytes kKeys[] = {
    {"\x1b[A", {0, 72}},
    {"\x1b[B", {0, 80}},
    {"\x1b[C", {0, 77}},
    {"\x1b[D", {0, 75}},
    {"\x1bOA", {0, 72}},
    {"\x1bOD", {0, 75}},
    {"\x1b[H", {0, 71}},
    {"\x1b[F", {0, 79}},
    {"\x1b[2~", {0, 82}},
    {"\x1b[3~", {0, 83}},
    {"\x1b[5~", {0, 73}},
    {"\x1b[6~", {0, 81}},
    {"\x1bOP", {0, 59}},
    {"\x1bOR", {0, 61}},
    {"\x1b[15~", {0, 63}},
    {"\x1b[24~", {0, 134}},
    {"\x1b[1;2R", {0, 86}},
    {"\x1b[1;5C", {0, 116}},
    {"\x1b[3;3~", {0, 163}},
    {"\x1b[2$", {0, 82}},
    {"\x1b[Z", {0, 15}},
    {"\x1bs", {0, 31}},
    {"\x1bS", {0, 31}},
    {"\x1bp", {0, 25}},
    {"\x1b"
     "1",
     {0, 120}},
    {"\xc3\xa9", {130, 0}},
    {"\xc3\xa7", {135, 0}},
    {"\xe2\x94\x80", {196, 0}},
    {"\x7f", {8, 0}},
    {"\x1bOM", {13, 0}},
    {"\x1b[[A", {0, 59}},
    {"\x1bx", {0, 45}},
};

// A CSI final byte that names no key (without parameters either).
constexpr std::string_view kNoKeyFinals = "EGIJKLNTUVWXY`efghijklmnopqrstuvwxyz{|}";
constexpr std::string_view kIntermediates = " !\"#%&'()*+,-./";
constexpr std::string_view kStringIntroducers = "]P_^X";

std::string number(FuzzedDataProvider& in, int low, int high) {
  return std::to_string(in.ConsumeIntegralInRange(low, high));
}

// A report or answer a terminal sends on its own, or a sequence of a key
// this tool does not know.
std::string reportBytes(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:  // cursor position, any row but 1
      return "\x1b[" + number(in, 2, 9999) + ";" + number(in, 1, 9999) + "R";
    case 1:  // mode report
      return std::string("\x1b[") + (in.ConsumeBool() ? "?" : "") + number(in, 1, 9999) + ";" + number(in, 0, 4) + "$y";
    case 2:  // device attributes
      return "\x1b[?" + number(in, 1, 99) + ";" + number(in, 1, 99) + "c";
    case 3:  // focus
      return in.ConsumeBool() ? "\x1b[I" : "\x1b[O";
    case 4:  // SGR mouse
      return "\x1b[<" + number(in, 0, 127) + ";" + number(in, 1, 999) + ";" + number(in, 1, 999) +
             (in.ConsumeBool() ? "M" : "m");
    case 5: {  // X10 mouse: three bytes of any value
      std::string bytes = "\x1b[M";
      for (int i = 0; i < 3; ++i) bytes += static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
      return bytes;
    }
    case 6:  // bracketed paste marks
      return in.ConsumeBool() ? "\x1b[200~" : "\x1b[201~";
    default: {  // parameters, intermediates, a final that names no key
      std::string bytes = "\x1b[";
      const int parameters = in.ConsumeIntegralInRange(0, 12);
      for (int i = 0; i < parameters; ++i) bytes += "0123456789;:<=>?"[in.ConsumeIntegralInRange(0, 15)];
      const int intermediates = in.ConsumeIntegralInRange(0, 2);
      for (int i = 0; i < intermediates; ++i) {
        bytes += kIntermediates[in.ConsumeIntegralInRange<std::size_t>(0, kIntermediates.size() - 1)];
      }
      bytes += kNoKeyFinals[in.ConsumeIntegralInRange<std::size_t>(0, kNoKeyFinals.size() - 1)];
      return bytes;
    }
  }
}

// A control string with any text but its terminators, ended by BEL or ST.
std::string stringBytes(FuzzedDataProvider& in) {
  std::string bytes = "\x1b";
  bytes += kStringIntroducers[in.ConsumeIntegralInRange<std::size_t>(0, kStringIntroducers.size() - 1)];
  for (char c : in.ConsumeRandomLengthString(200)) {
    if (c != '\x1b' && c != '\x07') bytes += c;
  }
  bytes += in.ConsumeBool() ? "\x07" : "\x1b\\";
  return bytes;
}

class ScriptBuilder {
public:
  explicit ScriptBuilder(FuzzedDataProvider& in) : in_(in) {}

  // The bytes of one key or string, in pieces: the pieces after the first
  // come later, but all within `within` of the first byte, and the second
  // byte within the timeout of a sequence (until it comes, an ESC may be
  // the Esc key).
  void add(const std::string& bytes, Nanoseconds within) {
    Nanoseconds delay = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
      const std::size_t piece = in_.ConsumeIntegralInRange<std::size_t>(1, bytes.size() - i);
      script_.events.push_back({now_ + delay, Bytes{bytes.substr(i, piece)}});
      i += piece;
      if (i < bytes.size()) {
        const Nanoseconds limit = i < 2 ? std::min(within, kSequenceTimeout) : within;
        delay = in_.ConsumeIntegralInRange<Nanoseconds>(delay, limit - 1);
      }
    }
    now_ += delay;
  }

  void key(const KeyBytes& k) {
    add(std::string(k.bytes), kSequenceTimeout);
    typed(k.key);
  }

  void typed(Key key) {
    script_.expected.push_back({Told::Kind::Key, key});
    script_.keys.push_back(key);
  }

  void gap(Nanoseconds ns) { now_ += ns; }

  void signal(terminal::PendingSignals p) {
    script_.events.push_back({now_, p});
    using Kind = Told::Kind;
    if (p.interrupt || p.terminate) {
      expect(Kind::Break);
      script_.breaksOrEnds = true;
    }
    if (p.terminate) {
      if (!ended_) expect(Kind::InputEnded);
      ended_ = true;
      expect(Kind::EndRequested);
      if (!script_.firstEndRequest) script_.firstEndRequest = now_;
    }
    if (p.hangup) hungUp_ = true;
    if (hungUp_) return;
    if (p.suspend) {
      expect(Kind::Suspend);
    } else if (p.continued) {
      expect(Kind::Continued);
    }
    if (p.resize) expect(Kind::Resized);
  }

  Script build() {
    if (!ended_) expect(Told::Kind::InputEnded);
    // Keys after the input has ended are never told.
    if (ended_) {
      std::vector<Told> kept;
      bool over = false;
      for (const Told& told : script_.expected) {
        if (over && told.kind == Told::Kind::Key) continue;
        if (told.kind == Told::Kind::InputEnded) over = true;
        kept.push_back(told);
      }
      script_.expected = std::move(kept);
    }
    std::stable_sort(script_.events.begin(), script_.events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.at < b.at; });
    return std::move(script_);
  }

  bool ended() const { return ended_; }
  Nanoseconds now() const { return now_; }

private:
  void expect(Told::Kind kind) { script_.expected.push_back({kind, {}}); }

  FuzzedDataProvider& in_;
  Script script_;
  Nanoseconds now_ = 0;
  bool ended_ = false;
  bool hungUp_ = false;
};

Script makeScript(FuzzedDataProvider& in) {
  ScriptBuilder b(in);
  for (int items = 0; items < 400 && in.remaining_bytes() > 0; ++items) {
    switch (in.ConsumeIntegralInRange(0, 11)) {
      case 0:
      case 1:
      case 2: {  // a printable character or a control byte
        const auto code = in.ConsumeIntegralInRange<std::uint8_t>(1, 126);
        if (code == 0x1b) break;
        b.add(std::string(1, static_cast<char>(code)), kSequenceTimeout);
        b.typed(Key{code, 0});
        break;
      }
      case 3:
        b.key(kKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)]);
        break;
      case 4:  // a lone ESC: the Esc key once nothing follows in time
        b.add("\x1b", kSequenceTimeout);
        b.typed(Key{27, 0});
        b.gap(kSequenceTimeout + kMs);
        break;
      case 5:
        b.add(reportBytes(in), kSequenceTimeout);
        break;
      case 6:
        b.add(stringBytes(in), kStringTimeout);
        break;
      case 7: {  // a string that never ends is dropped after its timeout
        std::string bytes = "\x1b]";
        for (char c : in.ConsumeRandomLengthString(32)) {
          if (c != '\x1b' && c != '\x07') bytes += c;
        }
        b.add(bytes + "x", kStringTimeout);
        b.gap(kStringTimeout + kMs);
        break;
      }
      case 8:
      case 9:
        b.gap(in.ConsumeIntegralInRange<Nanoseconds>(0, 3000) * kMs);
        break;
      case 10: {  // the terminal's own events, harmless
        terminal::PendingSignals p;
        switch (in.ConsumeIntegralInRange(0, 2)) {
          case 0:
            p.resize = true;
            break;
          case 1:
            p.suspend = true;
            break;
          default:
            p.continued = true;
            break;
        }
        b.signal(p);
        break;
      }
      default: {  // Ctrl-Break, SIGTERM or SIGHUP, seldom
        if (in.ConsumeIntegralInRange(0, 3) != 0) break;
        terminal::PendingSignals p;
        switch (in.ConsumeIntegralInRange(0, 2)) {
          case 0:
            p.interrupt = true;
            break;
          case 1:
            p.terminate = true;
            break;
          default:
            p.terminate = true;
            p.hangup = true;
            break;
        }
        b.signal(p);
        break;
      }
    }
  }
  return b.build();
}

// ---------------------------------------------------------------- input

struct LoggingSink : console::InputSink {
  void keyTyped(Key key) override { log.push_back({Told::Kind::Key, key}); }
  void breakPressed() override { log.push_back({Told::Kind::Break, {}}); }
  void inputEnded() override { log.push_back({Told::Kind::InputEnded, {}}); }
  void endRequested() override { log.push_back({Told::Kind::EndRequested, {}}); }
  std::vector<Told> log;
};

struct LoggingEvents final : terminal::TerminalEvents {
  explicit LoggingEvents(std::vector<Told>& into) : log(into) {}
  void resized() override { log.push_back({Told::Kind::Resized, {}}); }
  void suspend() override { log.push_back({Told::Kind::Suspend, {}}); }
  void continued() override { log.push_back({Told::Kind::Continued, {}}); }
  std::vector<Told>& log;
};

// Runs the events through the terminal input as the host's wait loop does:
// at each moment, what was read or signalled, then what has waited long
// enough; at the end, the input closes.
void checkTerminalInput(const Script& script) {
  LoggingSink sink;
  LoggingEvents events(sink.log);
  terminal::TerminalInput input(events);
  auto expireBefore = [&](Nanoseconds limit) {
    while (const auto until = input.heldUntil()) {
      if (*until >= at(limit)) return;
      input.expire(*until, sink);
    }
  };
  for (const TimedEvent& e : script.events) {
    expireBefore(e.at);
    if (const Bytes* bytes = std::get_if<Bytes>(&e.event)) {
      input.bytesRead(bytes->bytes, at(e.at), sink);
    } else {
      input.signalled(std::get<terminal::PendingSignals>(e.event), sink);
    }
    input.expire(at(e.at), sink);
  }
  while (const auto until = input.heldUntil()) input.expire(*until, sink);
  input.inputClosed(sink);
  FUZZ_REQUIRE(sink.log == script.expected);
  FUZZ_REQUIRE(!input.heldUntil());
}

// ---------------------------------------------------------------- runs

// A host that waits in virtual time: the clock jumps to the next event,
// the deadline or the end of a wait for held bytes, whichever comes first.
// The input closes once there is nothing more to wait for.
class ScriptedHost : public console::Host {
public:
  explicit ScriptedHost(const Script& script) : script_(script), input_(events_) {}

  console::TickUnits now() override { return terminal::unitsFromNanoseconds(now_); }
  Nanoseconds nanoseconds() const { return now_; }

  void wait(std::optional<console::TickUnits> deadline, console::KeyRead /*keys*/, console::InputSink& sink) override {
    for (;;) {
      bool delivered = false;
      while (next_ < script_.events.size() && script_.events[next_].at <= now_) {
        const Event& event = script_.events[next_++].event;
        if (const Bytes* bytes = std::get_if<Bytes>(&event)) {
          delivered |= input_.bytesRead(bytes->bytes, at(now_), sink);
        } else {
          delivered |= input_.signalled(std::get<terminal::PendingSignals>(event), sink);
        }
      }
      delivered |= input_.expire(at(now_), sink);
      if (delivered) return;
      if (deadline && now() >= *deadline) return;
      std::optional<Nanoseconds> wake;
      auto earliest = [&wake](Nanoseconds t) { wake = wake ? std::min(*wake, t) : t; };
      if (next_ < script_.events.size()) earliest(script_.events[next_].at);
      if (const auto until = input_.heldUntil()) {
        earliest(std::chrono::duration_cast<std::chrono::nanoseconds>(*until - Clock::time_point{}).count());
      }
      if (deadline) earliest(terminal::nanosecondsFromUnits(*deadline));
      if (!wake) {
        if (!input_.ended()) input_.inputClosed(sink);
        return;
      }
      now_ = std::max(now_, *wake);
    }
  }

  void discardInput() override { input_.discard(); }

private:
  const Script& script_;
  terminal::TerminalEvents events_;
  terminal::TerminalInput input_;
  std::size_t next_ = 0;
  Nanoseconds now_ = 0;
};

struct RunEnd {
  int status = -1;
  std::string report;
  console::Screen screen;
};

RunEnd runTool(console::Host& host) {
  console::MemoryDisplay display;
  console::RecordingSpeaker speaker(host);
  console::BreakMark breakMark;
  console::Console console(display, host, speaker, breakMark);
  RunEnd end;
  try {
    const console::ToolEnd toolEnd = calculator::runTool(console);
    end.status = toolEnd.status();
    end.report = toolEnd.report();
  } catch (...) {
    FUZZ_FAIL("the run left otherwise than by the end of the tool");
  }
  FUZZ_REQUIRE(display.last.cursorVisible);
  end.screen = display.last;
  return end;
}

void checkRuns(const Script& script) {
  ScriptedHost host(script);
  const RunEnd end = runTool(host);
  if (!script.breaksOrEnds) {
    // Only the typed keys matter, not how or when their bytes came.
    console::VirtualHost typedOnly;
    for (Key key : script.keys) typedOnly.typeKey(key);
    const RunEnd reference = runTool(typedOnly);
    FUZZ_REQUIRE(end.status == reference.status);
    FUZZ_REQUIRE(end.report == reference.report);
    FUZZ_REQUIRE(end.screen.cells == reference.screen.cells);
    return;
  }
  FUZZ_REQUIRE(end.status == 0 || end.status == console::kErrorOverflow);
  FUZZ_REQUIRE((end.status == 0) == end.report.empty());
  if (script.firstEndRequest) FUZZ_REQUIRE(host.nanoseconds() <= *script.firstEndRequest + 100 * kMs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return -1;
  FuzzedDataProvider in(data, size);
  const Script script = makeScript(in);
  checkTerminalInput(script);
  checkRuns(script);
  return 0;
}
