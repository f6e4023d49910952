// crc16calc-bench: runs the real crc16calc in a pseudo-terminal, as an
// operator would, side by side with baselines on the same kind of terminal
// (80 × 25, TERM=xterm-256color) in the same run, and prints one Markdown
// table: key echo and processor time per key against cat and a plain curses
// program echoing the same way (getch, addch, refresh), the bytes and write
// calls of its screens, start-up against true and that curses program
// drawing the same first screen, its exit-prompt pauses counted in clock
// ticks, how late they end beside a program that ends its pauses on time
// and the processor time they take, idle processor use and peak memory.
//
//   crc16calc-bench [--quick] [PATH-TO-crc16calc]
//
// It never judges a figure by its exit status: 0 whatever the figures, 1
// when the tool could not be run at all or a measurement could not be made
// (the reason goes to standard error and into the table).

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine.hpp"
#include "console/console.hpp"
#include "pty_child.hpp"

#ifndef CRC16CALC_DEFAULT_EXECUTABLE
#define CRC16CALC_DEFAULT_EXECUTABLE "crc16calc"
#endif
#ifndef CRC16CALC_BASELINE_EXECUTABLE
#define CRC16CALC_BASELINE_EXECUTABLE "crc16calc-baseline-screen"
#endif

namespace bench {
namespace {

using namespace std::chrono_literals;

// How much of each measurement a run takes.
struct Plan {
  const char* name;
  int startRuns;     // interleaved start-up runs of each program
  Duration idle;     // each idle processor measurement
  int keys;          // keys echoed by each of the tool, cat and the curses program, in turn
  int edgeProbes;    // 1 s pauses begun just before a tick change
  int spreadCycles;  // cycles of each pause begun at phases spread over a tick
};
constexpr Plan kFull{"full", 100, 3s, 500, 9, 8};
constexpr Plan kQuick{"quick", 3, 300ms, 20, 0, 0};

constexpr int kWarmUpKeys = 10;
constexpr auto kScreenQuiet = 150ms;  // output quiet this long: the screen is settled
constexpr auto kEchoTail = 2ms;       // the rest of an echo's update
constexpr auto kTimeout = 10s;

// One clock tick of the console, in nanoseconds and in seconds.
constexpr long double kTickNs =
    static_cast<long double>(console::kTimerCountsPerTick) * 1e9L / static_cast<long double>(console::kTimerRateHz);
constexpr double kTickSeconds = console::unitsToSeconds(console::kUnitsPerTick);

// The four fields of one cycle (1, 3, 0, 10: CRC 50637, C5CD).
constexpr std::string_view kFirstPrompt = "Numero automate ?";
constexpr std::string_view kBreak = "\x03";
constexpr std::string_view kBackspace = "\x7f";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kBell = "\a";
constexpr std::string_view kTwelveDigits = "123456789012";
// Where the cursor stands once "10" is typed in the last field: row 15,
// after " Nb de data ? 10" (rows and columns from 0).
constexpr std::pair<int, int> kAfterLastField{14, 16};
// Where it stands in an empty first field: row 12, after " Numero automate ? ".
constexpr std::pair<int, int> kInFirstField{11, 19};

// The goals the figures are held against.
constexpr double kIdleCpuGoalPercent = 0.5;
constexpr double kEchoMedianGoal = 1.15;
constexpr double kEchoOutlierSeconds = 400e-6;  // echoes slower than this are counted
constexpr double kCpuPerKeyGoal = 1.6;
constexpr std::size_t kFirstScreenGoalBytes = 420;
constexpr std::size_t kFirstCycleGoalBytes = 800;
constexpr std::size_t kEscGoalBytes = 12;
constexpr double kKeyGoalBytes = 16;
constexpr double kStartUpGoal = 1.3;
constexpr double kLateGoalSeconds = 0.3e-3;   // the median
constexpr double kPauseCpuGoalPercent = 0.5;  // of the pause's length

class Unrunnable : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double position = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return values[below] + (values[above] - values[below]) * fraction;
}
double median(const std::vector<double>& values) { return quantile(values, 0.5); }

__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
  std::array<char, 512> text{};
  va_list values;
  va_start(values, pattern);
  std::vsnprintf(text.data(), text.size(), pattern, values);
  va_end(values);
  return text.data();
}

std::string micro(double s) { return format("%.0f µs", s * 1e6); }
std::string milli(double s) { return format("%.2f ms", s * 1e3); }

// ------------------------------------------------------------------ table

// One row: the tool's figure, the baseline's beside it, and the goal.
struct Row {
  std::string measure;
  std::string tool;
  std::string baseline;
  std::string ratio;
  std::string goal;
  std::string met;  // "yes", "no" or empty when there is nothing to judge
};

std::string met(bool ok) { return ok ? "yes" : "**no**"; }

void printTable(const std::vector<Row>& rows) {
  constexpr std::size_t kColumns = 6;
  const std::array<std::string, kColumns> heading{"measure", "crc16calc", "baseline", "ratio", "goal", "met"};
  const auto cellsOf = [](const Row& row) {
    return std::array<std::string, kColumns>{row.measure, row.tool, row.baseline, row.ratio, row.goal, row.met};
  };
  // Display width: UTF-8 continuation bytes take no column.
  const auto columns = [](const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  std::array<std::size_t, kColumns> width{};
  for (std::size_t i = 0; i < kColumns; ++i) width[i] = columns(heading[i]);
  for (const Row& row : rows) {
    const auto cells = cellsOf(row);
    for (std::size_t i = 0; i < kColumns; ++i) width[i] = std::max(width[i], columns(cells[i]));
  }
  const auto line = [&](const std::array<std::string, kColumns>& cells) {
    std::string text = "|";
    for (std::size_t i = 0; i < kColumns; ++i) {
      text += " " + cells[i] + std::string(width[i] - columns(cells[i]), ' ') + " |";
    }
    std::puts(text.c_str());
  };
  line(heading);
  std::string rule = "|";
  for (std::size_t w : width) rule += std::string(w + 2, '-') + "|";
  std::puts(rule.c_str());
  for (const Row& row : rows) line(cellsOf(row));
}

// ---------------------------------------------------------------- machine

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M UTC", &utc);
  return text.data();
}

// The 1-minute load average: how busy the machine was around the run.
std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string load;
  return file >> load ? load : std::string("?");
}

// ------------------------------------------------------------ the runs

Hit need(std::optional<Hit> hit, const char* what) {
  if (!hit) throw std::runtime_error(std::string("no ") + what + " within the time allowed");
  return *hit;
}

// Waits until the tool's first screen is settled: the first prompt is out
// and nothing more comes for a moment.
void settle(PtyChild& tool) {
  if (!tool.waitShown(kFirstPrompt, kTimeout)) {
    throw Unrunnable("the tool did not show its first field (\"" + std::string(kFirstPrompt) + "\")");
  }
  if (!tool.waitQuiet(kScreenQuiet, kTimeout)) throw std::runtime_error("the first screen never became quiet");
}

// ------------------------------------------------------- start-up

// The programs timed at start-up, run in turn so that each sees the same
// machine: the tool with its default sound and with sound off, the plain
// curses program, and true.
enum Starter : std::size_t { kToolDefault, kToolSilent, kBaseline, kTrue, kStarters };

struct StartUp {
  std::array<std::vector<double>, kStarters> seconds;
  std::size_t firstScreenBytes = 0;
  std::optional<long long> firstScreenWrites;
  std::size_t baselineBytes = 0;
  std::optional<long long> baselineWrites;
  std::size_t cellsDiffering = 0;  // the tool's first screen against the baseline's
};

struct Starting {
  std::vector<std::string> argv;
  PtyChild::Options options;
  std::string_view quit;  // what ends it once its screen is out
};

// A program's first screen once settled, and the bytes and write calls it
// took: the screen the timed runs wait for.
struct Reference {
  ShownScreen screen;
  std::size_t bytes = 0;
  std::optional<long long> writes;
};

Reference referenceOf(const Starting& program) {
  PtyChild child(program.argv, program.options);
  settle(child);
  Reference reference{child.screen(), child.size(), child.writeCalls()};
  child.send(program.quit);
  child.waitExit(kTimeout);
  return reference;
}

StartUp measureStartUp(const std::string& tool, const std::string& baseline, int runs) {
  PtyChild::Options emulated;
  emulated.emulate = true;
  PtyChild::Options defaultSound = emulated;
  defaultSound.sound = std::nullopt;
  const std::array<Starting, kTrue> programs{Starting{{tool}, defaultSound, kBreak}, Starting{{tool}, emulated, kBreak},
                                             Starting{{baseline}, emulated, "q"}};
  std::array<Reference, kTrue> references;
  for (std::size_t i = 0; i < kTrue; ++i) references[i] = referenceOf(programs[i]);

  StartUp result;
  result.firstScreenBytes = references[kToolSilent].bytes;
  result.firstScreenWrites = references[kToolSilent].writes;
  result.baselineBytes = references[kBaseline].bytes;
  result.baselineWrites = references[kBaseline].writes;
  result.cellsDiffering = references[kToolSilent].screen.cellsDifferingFrom(references[kBaseline].screen);
  for (int run = 0; run < runs; ++run) {
    for (std::size_t k = 0; k < kStarters; ++k) {
      const std::size_t which = (k + static_cast<std::size_t>(run)) % kStarters;
      if (which == kTrue) {
        PtyChild command({"true"});
        if (!command.waitExit(kTimeout)) throw std::runtime_error("true did not end");
        result.seconds[kTrue].push_back(seconds(command.endedAt() - command.started()));
        continue;
      }
      PtyChild child(programs[which].argv, programs[which].options);
      const Hit shown = need(child.waitScreen(references[which].screen, kTimeout), "complete first screen");
      result.seconds[which].push_back(seconds(shown.at - child.started()));
      child.send(programs[which].quit);
      child.waitExit(kTimeout);
    }
  }
  return result;
}

// ------------------------------------------- echo, CPU per key, Esc

struct IdleCpu {
  double statPercent = 0;
  double onCpuPercent = 0;
  double wall = 0;
};

IdleCpu measureIdle(PtyChild& child, Duration duration) {
  const auto before = child.cpu();
  const Clock::time_point start = Clock::now();
  child.pumpFor(duration);
  const auto after = child.cpu();
  const double wall = seconds(Clock::now() - start);
  if (!before || !after) throw std::runtime_error("the tool's /proc entries could not be read");
  return IdleCpu{100 * (after->statSeconds - before->statSeconds) / wall,
                 100 * (after->onCpuSeconds - before->onCpuSeconds) / wall, wall};
}

struct Echoes {
  std::vector<double> latency;  // seconds, from before the write to the echo
  std::size_t keyBytes = 0;     // all echoed digits
  std::size_t backspaceBytes = 0;
  double cpuSeconds = 0;  // on CPU over the timed keys and their Backspaces
};

// Types a digit and waits for its echo, then erases it with Backspace, so
// that a field never grows.
void echoOnce(PtyChild& child, int i, Echoes* into) {
  const char digit[2] = {static_cast<char>('0' + i % 10), '\0'};
  std::size_t from = child.size();
  const Clock::time_point sent = child.send(digit);
  const Hit echo = need(child.waitVisible(digit, from, kTimeout), "echo of a digit");
  child.waitQuiet(kEchoTail, kTimeout);
  const std::size_t echoBytes = child.size() - from;
  from = child.size();
  child.send(kBackspace);
  need(child.waitAny(from, kTimeout), "output for Backspace");
  child.waitQuiet(kEchoTail, kTimeout);
  if (into == nullptr) return;
  into->latency.push_back(seconds(echo.at - sent));
  into->keyBytes += echoBytes;
  into->backspaceBytes += child.size() - from;
}

struct EchoSession {
  IdleCpu fieldIdle;
  Echoes tool;
  Echoes cat;
  Echoes curses;  // the plain curses program
  std::size_t escBytes = 0;
  std::optional<long long> escWrites;
};

double onCpu(const PtyChild& child) {
  const auto sample = child.cpu();
  if (!sample) throw std::runtime_error("/proc entries could not be read");
  return sample->onCpuSeconds;
}

// Keys go in turn to cat, the curses program and the tool, which of them
// goes first changing every time, so that all meet the same machine.
EchoSession runEchoSession(const std::string& path, const std::string& baseline, const Plan& plan) {
  EchoSession s;
  // Both read through a terminal emulator, as on a terminal.
  PtyChild::Options emulated;
  emulated.emulate = true;
  PtyChild tool({path}, emulated);
  settle(tool);
  PtyChild::Options raw = emulated;
  raw.kind = PtyChild::Kind::RawLine;
  PtyChild cat({"cat"}, raw);
  PtyChild curses({baseline}, emulated);
  if (!curses.waitShown(kFirstPrompt, kTimeout) || !curses.waitQuiet(kScreenQuiet, kTimeout)) {
    throw std::runtime_error("the curses program did not show its first field");
  }
  s.fieldIdle = measureIdle(tool, plan.idle);

  struct Echoer {
    PtyChild* child;
    Echoes* into;
  };
  const std::array<Echoer, 3> echoers{Echoer{&cat, &s.cat}, Echoer{&curses, &s.curses}, Echoer{&tool, &s.tool}};
  for (int i = 0; i < kWarmUpKeys; ++i) {
    for (const Echoer& e : echoers) echoOnce(*e.child, i, nullptr);
  }
  std::array<double, 3> before{};
  for (std::size_t k = 0; k < echoers.size(); ++k) before[k] = onCpu(*echoers[k].child);
  for (int i = 0; i < plan.keys; ++i) {
    for (std::size_t k = 0; k < echoers.size(); ++k) {
      const Echoer& e = echoers[(k + static_cast<std::size_t>(i)) % echoers.size()];
      echoOnce(*e.child, i, e.into);
    }
  }
  for (std::size_t k = 0; k < echoers.size(); ++k) echoers[k].into->cpuSeconds = onCpu(*echoers[k].child) - before[k];
  curses.send("q");
  curses.waitExit(kTimeout);

  // Esc over a field of 12 characters: the key waits for the rest of a
  // possible escape sequence, then the whole field is erased.
  std::size_t from = tool.size();
  tool.send(kTwelveDigits);
  need(tool.waitVisible(kTwelveDigits, from, kTimeout), "echo of 12 digits");
  tool.waitQuiet(50ms, kTimeout);
  from = tool.size();
  const auto writesBefore = tool.writeCalls();
  tool.send(kEsc);
  need(tool.waitAny(from, kTimeout), "output for Esc");
  tool.waitQuiet(50ms, kTimeout);
  s.escBytes = tool.size() - from;
  const auto writesAfter = tool.writeCalls();
  if (writesBefore && writesAfter) s.escWrites = *writesAfter - *writesBefore;
  tool.send(kBreak);
  tool.waitExit(kTimeout);
  return s;
}

// ------------------------------------------------------ first cycle

struct FirstCycle {
  std::size_t bytes = 0;
  std::optional<long long> writes;
  int updates = 0;
  IdleCpu promptIdle;
  std::optional<long> peakKiB;
};

// A fresh tool, the first cycle typed one key at a time, each key's update
// complete before the next: the bytes and write calls from the start to the
// exit prompt's key wait.
FirstCycle runFirstCycle(const std::string& path, const Plan& plan) {
  FirstCycle c;
  PtyChild::Options emulated;
  emulated.emulate = true;
  PtyChild tool({path}, emulated);
  settle(tool);
  // Each key and the text a row shows once its update is out.
  const std::vector<std::pair<std::string_view, std::string_view>> steps{
      {"1", "Numero automate ? 1"},   {"\r", "Fonction Modbus <3=lecture mot> ? "},
      {"3", "lecture mot> ? 3"},      {"\r", "Adresse (decimal) ? "},
      {"0", "Adresse (decimal) ? 0"}, {"\r", "Nb de data ? "},
      {"1", "Nb de data ? 1"},        {"0", "Nb de data ? 10"},
      {"\r", "Appuyer sur <S>ortir"}};
  c.updates = 1;  // the first screen
  Hit shown{};
  for (const auto& [key, shows] : steps) {
    tool.send(key);
    shown = need(tool.waitShown(shows, kTimeout), "the next step of the first cycle");
    tool.waitQuiet(20ms, kTimeout);
    ++c.updates;
  }
  // Up to the key wait: the 1 s pause is over and all of the cycle is out.
  tool.pumpFor(shown.at + 1200ms - Clock::now());
  c.bytes = tool.size();
  c.writes = tool.writeCalls();
  c.promptIdle = measureIdle(tool, plan.idle);
  c.peakKiB = tool.peakResidentKiB();
  tool.send(kBreak);
  tool.pumpFor(20ms);
  tool.send("x");
  tool.waitExit(kTimeout);
  return c;
}

// ----------------------------------------------------------- pauses
//
// The tool counts its pauses in changes of a tick counter that it starts
// itself, so its tick edges lie on a grid g + k × tick whose phase g this
// side cannot read. Each pause that we start and see end pins g down:
//
//   - A pause is started by our key (the last field's Enter starts the 1 s
//     pause, a key at the key wait the 2 s pause): the tool reads its clock
//     after our write, so the first edge it counts lies after our send S.
//   - It ends on its n-th edge (18 or 36), and what the tool does next
//     comes out then: the bell of the key it takes after the 1 s pause (the
//     tool runs with its sound on the terminal bell here), the next cycle's
//     field with the cursor shown after the 2 s pause. Its arrival O is no
//     earlier than that edge.
//
// So the first edge after S lies in (S, O - (n - 1) ticks]: an arc of the
// grid's phase. Sends aimed just before an edge give short arcs; the
// intersection of all arcs brackets g. How late a pause ends is then at most
// O minus the earliest possible edge: the bound includes the write to the
// tool and its write back through the pty. The pauses are also shown as
// the plain count O - S in ticks.

struct PauseSample {
  Clock::time_point sent;  // the key that started it (or, chained, nothing)
  Clock::time_point ended;
  int ticks = 0;
  bool started = true;  // false: begun by the tool itself, at an edge
  // The tool's processor time from the send (or, chained, the end of the
  // pause before) to the end's arrival: the pause and the work around it.
  double cpuSeconds = 0;
};

class TickGrid {
public:
  explicit TickGrid(Clock::time_point origin) : origin_(origin) {}

  long double ns(Clock::time_point t) const {
    return static_cast<long double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t - origin_).count());
  }
  long double phase(Clock::time_point t) const { return std::fmod(ns(t), kTickNs); }
  // The first moment at or after `from` whose phase is `p`.
  Clock::time_point nextAt(long double p, Clock::time_point from) const {
    const long double at = ns(from);
    long double moment = std::floor(at / kTickNs) * kTickNs + std::fmod(p + kTickNs * 8, kTickNs);
    if (moment < at) moment += kTickNs;
    return origin_ + std::chrono::nanoseconds(static_cast<std::int64_t>(moment));
  }

  // Where g lies, in phase units near it. low: the latest send known to
  // come before an edge; high: the earliest end; afterSend: the earliest
  // send known to come after one (its pause took a whole tick more).
  struct Bracket {
    long double low;
    long double high;
    std::optional<long double> afterSend;
  };
  // The bracket from the samples, around the tightest one's end; nullopt
  // when there are none.
  std::optional<Bracket> bracket(const std::vector<PauseSample>& samples) const {
    const PauseSample* tightest = nullptr;
    long double tightestArc = 0;
    for (const PauseSample& s : samples) {
      const long double arc = arcOf(s);
      if (tightest == nullptr || arc < tightestArc) {
        tightest = &s;
        tightestArc = arc;
      }
    }
    if (tightest == nullptr) return std::nullopt;
    const long double centre = phase(tightest->ended);
    Bracket b{-1e30L, 1e30L, std::nullopt};
    for (const PauseSample& s : samples) {
      const long double high = unwrap(phase(s.ended), centre);
      b.high = std::min(b.high, high);
      b.low = std::max(b.low, high - arcOf(s));
    }
    for (const PauseSample& s : samples) {
      if (!s.started || arcOf(s) < kTickNs / 2) continue;
      const long double sent = b.low + sinceEdge(s.sent, b.low);
      b.afterSend = b.afterSend ? std::min(*b.afterSend, sent) : sent;
    }
    return b;
  }
  // How long after the last edge at grid phase g the moment t is.
  long double sinceEdge(Clock::time_point t, long double g) const {
    return std::fmod(phase(t) - g + 8 * kTickNs, kTickNs);
  }
  // v moved by whole ticks to within half a tick of `around`.
  static long double unwrap(long double v, long double around) {
    return v + std::round((around - v) / kTickNs) * kTickNs;
  }

private:
  long double arcOf(const PauseSample& s) const {
    if (!s.started) return kTickNs;
    return ns(s.ended) - ns(s.sent) - static_cast<long double>(s.ticks - 1) * kTickNs;
  }
  Clock::time_point origin_;
};

// The floor of the lateness measure: a program that ends its pause on time,
// timed the same way (from the send, to the arrival of what follows).
class PauseFloor {
public:
  explicit PauseFloor(const std::string& path) : child_({path}, rawLine()) {}
  ~PauseFloor() { child_.send("q"); }
  PauseFloor(const PauseFloor&) = delete;
  PauseFloor& operator=(const PauseFloor&) = delete;

  // One pause of `seconds` (1 or 2): how long after it its bell came.
  double sample(int seconds) {
    const std::size_t from = child_.size();
    const char digit[2] = {static_cast<char>('0' + seconds), '\0'};
    const Clock::time_point sent = child_.send(digit);
    const Hit bell = need(child_.waitRaw(kBell, from, kTimeout), "the floor program's bell");
    return std::chrono::duration<double>(bell.at - sent).count() - seconds;
  }

private:
  static PtyChild::Options rawLine() {
    PtyChild::Options options;
    options.kind = PtyChild::Kind::RawLine;
    return options;
  }
  PtyChild child_;
};

struct PauseSession {
  std::vector<PauseSample> samples;
  std::vector<double> floorLate[2];  // the floor program's, after 1 s and 2 s
  std::optional<TickGrid::Bracket> grid;
  std::optional<int> exitStatus;
  Clock::time_point origin;
};

// The first output that comes at or after `earliest`, before which a pause
// cannot have ended: its end shows there, before the rest of the screen
// that follows it has come.
Hit firstOutputFrom(PtyChild& tool, std::size_t from, Clock::time_point earliest, const char* what) {
  for (;;) {
    const Hit hit = need(tool.waitAny(from, kTimeout), what);
    if (hit.at >= earliest) return hit;
    from = hit.rawEnd;
  }
}

// The earliest moment a pause of `ticks` tick changes started at `start`
// can end, less a margin.
Clock::time_point earliestEnd(Clock::time_point start, int ticks) {
  const auto span = std::chrono::duration<double>(kTickSeconds * (ticks - 1));
  return start + std::chrono::duration_cast<Duration>(span) - 2ms;
}

// Types the first three fields and the last one's digits, and waits until
// the cursor stands after them. Only changed cells are drawn, and from the
// second cycle on the fields look as before: the cursor tells.
void typeUpToLastEnter(PtyChild& tool) {
  tool.send("1\r3\r0\r10");
  need(tool.waitCursor(kAfterLastField, kTimeout), "the cursor after the last field");
  tool.waitQuiet(5ms, kTimeout);
}

// A 1 s pause started by the last Enter at `at` (phase), with a key typed
// ahead that the tool takes when it ends; the 2 s pause that follows starts
// on that edge.
void oneSecondCycle(PtyChild& tool, const TickGrid& grid, std::optional<long double> at, std::string_view key,
                    PauseSession& s) {
  typeUpToLastEnter(tool);
  const std::size_t from = tool.size();
  const std::string keys = "\r" + std::string(key);
  const double cpuBefore = onCpu(tool);
  const Clock::time_point sent = at ? tool.sendAt(keys, grid.nextAt(*at, Clock::now() + 5ms)) : tool.send(keys);
  const Hit bell = need(tool.waitRaw(kBell, from, kTimeout), "bell after the 1 s pause");
  const double cpuAtBell = onCpu(tool);
  // Then the next cycle's first field, or with S the end of the tool.
  const Hit next = firstOutputFrom(tool, bell.rawEnd, earliestEnd(bell.at, 36), "output after the 2 s pause");
  // Read before the tool can end (after S).
  const std::optional<CpuSample> atNext = tool.cpu();
  if (key != "s") need(tool.waitCursor(kInFirstField, kTimeout), "next cycle after the 2 s pause");
  s.samples.push_back(PauseSample{sent, bell.at, 18, true, cpuAtBell - cpuBefore});
  s.samples.push_back(PauseSample{bell.at, next.at, 36, false, atNext ? atNext->onCpuSeconds - cpuAtBell : -1});
  if (key != "s") tool.waitQuiet(5ms, kTimeout);
}

// A 2 s pause started by a key at the key wait at `at` (phase).
void twoSecondCycle(PtyChild& tool, const TickGrid& grid, long double at, PauseSession& s) {
  typeUpToLastEnter(tool);
  const Clock::time_point sentEnter = tool.send("\r");
  need(tool.waitCursor(std::nullopt, kTimeout), "exit prompt");
  tool.pumpFor(sentEnter + 1100ms - Clock::now());
  const std::size_t from = tool.size();
  const double cpuBefore = onCpu(tool);
  const Clock::time_point sent = tool.sendAt("x", grid.nextAt(at, Clock::now() + 5ms));
  const Hit shown = firstOutputFrom(tool, from, earliestEnd(sent, 36), "output after the 2 s pause");
  const double cpuAfter = onCpu(tool);
  need(tool.waitCursor(kInFirstField, kTimeout), "the next cycle after the 2 s pause");
  s.samples.push_back(PauseSample{sent, shown.at, 36, true, cpuAfter - cpuBefore});
  tool.waitQuiet(5ms, kTimeout);
}

PauseSession runPauses(const std::string& path, const std::string& floorPath, const Plan& plan) {
  PauseSession s;
  PauseFloor floor(floorPath);
  // After each of the tool's cycles, the floor program's pauses of the
  // same lengths, so that both are sampled as often.
  const auto floorSample = [&floor, &s](std::initializer_list<int> lengths) {
    for (const int seconds : lengths) s.floorLate[seconds - 1].push_back(floor.sample(seconds));
  };
  PtyChild::Options bell;
  bell.sound = "bell";
  bell.emulate = true;
  PtyChild tool({path}, bell);
  s.origin = tool.started();
  const TickGrid grid(s.origin);
  settle(tool);
  const bool sampling = plan.edgeProbes > 0 || plan.spreadCycles > 0;
  if (sampling) {
    // A first pause at no particular moment: g lies at most that late before
    // its end.
    oneSecondCycle(tool, grid, std::nullopt, "x", s);
    floorSample({1, 2});
    // Halve the bracket: a send at `probe` is known to come before an edge
    // when its pause ends one tick early.
    long double late = grid.phase(s.samples.front().ended);
    long double early = late - 8e6L;  // 8 ms: assumed, and checked by the first probe
    for (int i = 0; i < plan.edgeProbes; ++i) {
      const long double probe = i == 0 ? early : (early + late) / 2;
      oneSecondCycle(tool, grid, probe, "x", s);
      floorSample({1, 2});
      const PauseSample& sample = s.samples[s.samples.size() - 2];
      const bool beforeEdge = seconds(sample.ended - sample.sent) / kTickSeconds < 17.5;
      if (i == 0 && !beforeEdge) {
        early = late - kTickNs / 2;  // later than 8 ms: start from half a tick
      } else if (beforeEdge) {
        early = probe;
      } else {
        late = probe;
      }
    }
  }
  // Starts spread evenly over a tick, for the range of each pause in ticks.
  const auto bracket = grid.bracket(s.samples);
  const long double g = bracket ? (bracket->low + bracket->high) / 2 : 0;
  const int spread = std::max(plan.spreadCycles, 1);
  for (int i = 0; i < plan.spreadCycles; ++i) {
    const long double offset = (static_cast<long double>(i) + 0.5L) * kTickNs / spread;
    oneSecondCycle(tool, grid, g + offset, "x", s);
    floorSample({1, 2});
    twoSecondCycle(tool, grid, g + offset + kTickNs / (2 * spread), s);
    floorSample({2});
  }
  // The last cycle ends the tool with an S typed ahead.
  oneSecondCycle(tool, grid, sampling ? std::optional<long double>(g + kTickNs / 3) : std::nullopt, "s", s);
  s.exitStatus = tool.waitExit(kTimeout);
  s.grid = grid.bracket(s.samples);
  return s;
}

// ----------------------------------------------------------------- report

template <typename T>
struct Outcome {
  std::optional<T> value;
  std::string failure;
};

template <typename T>
Outcome<T> attempt(const std::function<T()>& measure) {
  try {
    return Outcome<T>{measure(), {}};
  } catch (const std::exception& e) {
    return Outcome<T>{std::nullopt, e.what()};
  }
}

std::string writesText(const std::optional<long long>& writes) {
  return writes ? format("%lld write%s", *writes, *writes == 1 ? "" : "s") : std::string("writes not readable");
}

Row idleRow(const char* where, const IdleCpu& idle) {
  return Row{format("CPU while waiting %s (%.1f s)", where, idle.wall),
             format("%.2f %% (on CPU %.3f %%)", idle.statPercent, idle.onCpuPercent),
             "—",
             "—",
             format("≤ %.1f %%", kIdleCpuGoalPercent),
             met(idle.statPercent <= kIdleCpuGoalPercent)};
}

void echoRows(const EchoSession& s, std::vector<Row>& rows) {
  const auto& tool = s.tool.latency;
  const auto& cat = s.cat.latency;
  const double medianRatio = median(tool) / median(cat);
  // Median, p90, p99, and how many took longer than the outlier bound.
  const auto spread = [](const std::vector<double>& v) {
    const auto over = std::count_if(v.begin(), v.end(), [](double t) { return t > kEchoOutlierSeconds; });
    return micro(median(v)) + " / " + micro(quantile(v, 0.9)) + " / " + micro(quantile(v, 0.99)) +
           format(", %td over %s", over, micro(kEchoOutlierSeconds).c_str());
  };
  rows.push_back(Row{format("key echo latency, median / p90 / p99 (%zu keys each, in turn)", tool.size()), spread(tool),
                     "`cat`: " + spread(cat) + "; curses program: " + spread(s.curses.latency),
                     format("%.2f × / %.2f × / %.2f × `cat`; median %.2f × curses", medianRatio,
                            quantile(tool, 0.9) / quantile(cat, 0.9), quantile(tool, 0.99) / quantile(cat, 0.99),
                            median(tool) / median(s.curses.latency)),
                     format("median ≤ %.2f × `cat`", kEchoMedianGoal), met(medianRatio <= kEchoMedianGoal)});
  const double keys = static_cast<double>(std::max<std::size_t>(1, tool.size()));
  const double toolCpu = s.tool.cpuSeconds / keys;
  const double catCpu = s.cat.cpuSeconds / keys;
  const double cursesCpu = s.curses.cpuSeconds / keys;
  rows.push_back(Row{"CPU per key + Backspace", micro(toolCpu),
                     "`cat`: " + micro(catCpu) + "; curses program: " + micro(cursesCpu),
                     format("%.2f × `cat`, %.2f × curses", toolCpu / catCpu, toolCpu / cursesCpu),
                     format("≤ %.1f × `cat`, ≤ curses", kCpuPerKeyGoal),
                     met(toolCpu <= kCpuPerKeyGoal * catCpu && toolCpu <= cursesCpu)});
  const double keyBytes = static_cast<double>(s.tool.keyBytes) / keys;
  rows.push_back(Row{"terminal output per echoed key",
                     format("%.1f B (Backspace %.1f B)", keyBytes, static_cast<double>(s.tool.backspaceBytes) / keys),
                     format("`cat`: %.1f B", static_cast<double>(s.cat.keyBytes) / keys), "—",
                     format("≤ %.0f B", kKeyGoalBytes), met(keyBytes <= kKeyGoalBytes)});
  rows.push_back(Row{"Esc over a field of 12 characters",
                     format("%zu B in %s", s.escBytes, writesText(s.escWrites).c_str()), "—", "—",
                     format("≤ %zu B", kEscGoalBytes), met(s.escBytes <= kEscGoalBytes)});
}

void startRows(const StartUp& s, std::vector<Row>& rows) {
  rows.push_back(Row{"first complete screen",
                     format("%zu B in %s", s.firstScreenBytes, writesText(s.firstScreenWrites).c_str()),
                     format("curses program: %zu B in %s%s", s.baselineBytes, writesText(s.baselineWrites).c_str(),
                            s.cellsDiffering == 0 ? "" : format(" (%zu cells differ)", s.cellsDiffering).c_str()),
                     "—", format("≤ %zu B in 1 write", kFirstScreenGoalBytes),
                     met(s.firstScreenBytes <= kFirstScreenGoalBytes && s.firstScreenWrites == 1)});
  const auto figure = [](const std::vector<double>& v) {
    return milli(median(v)) + " (p90 " + milli(quantile(v, 0.9)) + ")";
  };
  const double baseline = median(s.seconds[kBaseline]);
  const double trueCommand = median(s.seconds[kTrue]);
  const std::string baselineText =
      "curses program " + figure(s.seconds[kBaseline]) + "; `true` " + figure(s.seconds[kTrue]);
  const auto row = [&](const char* sound, Starter which) {
    const double tool = median(s.seconds[which]);
    rows.push_back(Row{format("start-up to the first complete screen, sound %s (%zu runs each, interleaved)", sound,
                              s.seconds[which].size()),
                       figure(s.seconds[which]), baselineText,
                       format("%.2f × curses, %.1f × `true`", tool / baseline, tool / trueCommand),
                       format("≤ %.1f × curses", kStartUpGoal), met(tool <= kStartUpGoal * baseline)});
  };
  row("as by default", kToolDefault);
  row("off", kToolSilent);
}

void firstCycleRows(const FirstCycle& c, std::vector<Row>& rows) {
  const bool oneEach = c.writes && *c.writes <= c.updates;
  rows.push_back(Row{"whole first cycle (1, 3, 0, 10) up to the key wait",
                     format("%zu B in %s for %d updates", c.bytes, writesText(c.writes).c_str(), c.updates), "—", "—",
                     format("≤ %zu B, one write per update", kFirstCycleGoalBytes),
                     met(c.bytes <= kFirstCycleGoalBytes && oneEach)});
}

void pauseRows(const PauseSession& s, std::vector<Row>& rows) {
  const TickGrid grid(s.origin);
  // The edges are taken at the earliest the sends allow: a pause looks as
  // late as it can have been, and a count of ticks can only come out short.
  constexpr double kCountTolerance = 0.002;  // ticks, about 110 µs
  const bool bracketed = s.grid && s.grid->afterSend;
  for (const int ticks : {18, 36}) {
    std::vector<double> observed;  // O - S, in ticks
    std::vector<double> onGrid;    // from S to the edge it ended on, in ticks
    std::vector<double> late;      // after its edge, upper bounds in seconds
    for (const PauseSample& p : s.samples) {
      if (p.ticks != ticks) continue;
      const std::optional<long double> after =
          bracketed ? std::optional<long double>(grid.sinceEdge(p.ended, s.grid->low)) : std::nullopt;
      if (after) late.push_back(static_cast<double>(*after / 1e9L));
      if (!p.started) continue;
      observed.push_back(seconds(p.ended - p.sent) / kTickSeconds);
      if (after) onGrid.push_back(static_cast<double>((grid.ns(p.ended) - *after - grid.ns(p.sent)) / kTickNs));
    }
    if (observed.empty()) continue;
    const auto range = [](const std::vector<double>& v) {
      const auto [low, high] = std::minmax_element(v.begin(), v.end());
      return format("%.3f–%.3f", *low, *high);
    };
    const bool counted = !onGrid.empty() && std::all_of(onGrid.begin(), onGrid.end(), [&](double t) {
      return t > ticks - 1 - kCountTolerance && t <= ticks + kCountTolerance;
    });
    rows.push_back(
        Row{format("exit prompt's %d s pause in ticks of 65536/1193182 s (n=%zu)", ticks / 18, observed.size()),
            format("send to its tick %s; send to its end's arrival %s", onGrid.empty() ? "?" : range(onGrid).c_str(),
                   range(observed).c_str()),
            "—", "—", format("more than %d, at most %d", ticks - 1, ticks), bracketed ? met(counted) : std::string()});
    if (!bracketed) {
      // One pause or none aimed at an edge: the bound would be its whole span.
      rows.push_back(Row{format("how late the %d s pause ends after its tick", ticks / 18),
                         "not bracketed: no send known to come after a tick edge (a full run aims at one)", "—", "—",
                         "median ≤ 0.3 ms", ""});
    } else if (!late.empty()) {
      const double worst = *std::max_element(late.begin(), late.end());
      const std::string edge =
          s.grid->afterSend ? format("; tick found between sends %s apart",
                                     micro(static_cast<double>((*s.grid->afterSend - s.grid->low) / 1e9L)).c_str())
                            : std::string();
      const std::vector<double>& floorLate = s.floorLate[ticks == 18 ? 0 : 1];
      const std::string floor = floorLate.empty()
                                    ? std::string("—")
                                    : format("a program ending on time (n=%zu): median %s, max %s", floorLate.size(),
                                             micro(median(floorLate)).c_str(),
                                             micro(*std::max_element(floorLate.begin(), floorLate.end())).c_str());
      rows.push_back(
          Row{format("how late the %d s pause ends after its tick, at most (n=%zu)", ticks / 18, late.size()),
              format("median %s, max %s%s", micro(median(late)).c_str(), micro(worst).c_str(), edge.c_str()), floor,
              "—", "median ≤ 0.3 ms", met(median(late) <= kLateGoalSeconds)});
    }
    std::vector<double> cpuPercent;  // of the pause's length
    for (const PauseSample& p : s.samples) {
      if (p.ticks == ticks && p.cpuSeconds >= 0) cpuPercent.push_back(100 * p.cpuSeconds / (ticks * kTickSeconds));
    }
    if (!cpuPercent.empty()) {
      const double most = *std::max_element(cpuPercent.begin(), cpuPercent.end());
      rows.push_back(
          Row{format("CPU during the %d s pause, the work around it included (n=%zu)", ticks / 18, cpuPercent.size()),
              format("median %.3f %%, max %.3f %% of its length", median(cpuPercent), most), "—", "—",
              format("≤ %.1f %%", kPauseCpuGoalPercent), met(most <= kPauseCpuGoalPercent)});
    }
  }
  rows.push_back(Row{"end with S", s.exitStatus ? format("exit status %d", *s.exitStatus) : std::string("did not end"),
                     "—", "—", "exit status 0", met(s.exitStatus == 0)});
}

std::vector<Row> report(const Outcome<StartUp>& start, const Outcome<EchoSession>& echo,
                        const Outcome<FirstCycle>& first, const Outcome<PauseSession>& pauses) {
  std::vector<Row> rows;
  const auto missing = [&](const std::string& measure, const std::string& why) {
    rows.push_back(Row{measure, "not measured: " + why, "", "", "", ""});
  };
  if (echo.value) {
    echoRows(*echo.value, rows);
  } else {
    missing("key echo, CPU per key, Esc", echo.failure);
  }
  if (start.value) {
    startRows(*start.value, rows);
  } else {
    missing("first screen, start-up", start.failure);
  }
  if (first.value) {
    firstCycleRows(*first.value, rows);
  } else {
    missing("first cycle", first.failure);
  }
  if (pauses.value) {
    pauseRows(*pauses.value, rows);
  } else {
    missing("pauses", pauses.failure);
  }
  if (echo.value) rows.push_back(idleRow("in a field", echo.value->fieldIdle));
  if (first.value) {
    rows.push_back(idleRow("at the exit prompt's key wait", first.value->promptIdle));
    rows.push_back(Row{"peak resident memory (VmHWM, at the key wait)",
                       first.value->peakKiB ? format("%.1f MiB", static_cast<double>(*first.value->peakKiB) / 1024)
                                            : std::string("not readable"),
                       "—", "—", "reported", ""});
  }
  const console::TickUnits units = console::toneUnits(0.4);
  const double toneSeconds = console::unitsToSeconds(units);
  rows.push_back(Row{"the tone at a key (200 Hz, 0.4 tick)",
                     format("%lld units of 1/32 tick = %.1f ms (computed; it goes to the sound device)",
                            static_cast<long long>(units), toneSeconds * 1e3),
                     "—", "—", "≈ 22 ms", ""});
  return rows;
}

// A program next to this command (../crc16calc from bench/, the baseline
// in bench/), else the one the build made.
std::string besideSelf(const char* name, int up, const char* built) {
  std::error_code error;
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  if (!error) {
    for (int i = 0; i < up; ++i) dir = dir.parent_path();
    const std::filesystem::path beside = dir / name;
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return built;
}

int usage(FILE* to) {
  std::fputs(
      "usage: crc16calc-bench [--quick] [PATH-TO-crc16calc]\n"
      "  Runs crc16calc in a pseudo-terminal beside cat, true, a plain curses\n"
      "  program (drawing and echoing) and a program that ends its pauses on\n"
      "  time, and prints a Markdown table of its figures (about 4 minutes).\n"
      "  --quick  few samples (a few seconds), for a smoke run\n",
      to);
  return to == stdout ? 0 : 2;
}

int run(int argc, char** argv) {
  const Plan* plan = &kFull;
  std::optional<std::string> path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--quick") {
      plan = &kQuick;
    } else if (arg == "--help" || arg == "-h") {
      return usage(stdout);
    } else if (arg.starts_with("-") || path) {
      return usage(stderr);
    } else {
      path = std::string(arg);
    }
  }
  const std::string tool = path.value_or(besideSelf("crc16calc", 1, CRC16CALC_DEFAULT_EXECUTABLE));
  const std::string baseline = besideSelf("crc16calc-baseline-screen", 0, CRC16CALC_BASELINE_EXECUTABLE);
  const std::string pauseFloor = besideSelf("crc16calc-baseline-pause", 0, CRC16CALC_PAUSE_BASELINE_EXECUTABLE);
  for (const std::string& program : {tool, baseline, pauseFloor}) {
    if (access(program.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "crc16calc-bench: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
      return 1;
    }
  }

  const std::string date = today();
  const std::string loadBefore = loadAverage();
  // The first start decides whether the tool can be run at all.
  Outcome<StartUp> start;
  try {
    start.value = measureStartUp(tool, baseline, plan->startRuns);
  } catch (const Unrunnable& e) {
    std::fprintf(stderr, "crc16calc-bench: %s could not be run: %s\n", tool.c_str(), e.what());
    return 1;
  } catch (const std::exception& e) {
    start.failure = e.what();
  }
  const auto echo = attempt<EchoSession>([&] { return runEchoSession(tool, baseline, *plan); });
  const auto first = attempt<FirstCycle>([&] { return runFirstCycle(tool, *plan); });
  const auto pauses = attempt<PauseSession>([&] { return runPauses(tool, pauseFloor, *plan); });

  std::printf("crc16calc-bench, %s run of %s\n\n", plan->name, tool.c_str());
  std::printf("%s; %s; load average %s before, %s after; pseudo-terminal 80 × 25, TERM=xterm-256color.\n\n",
              date.c_str(), bench::machine().c_str(), loadBefore.c_str(), loadAverage().c_str());
  printTable(report(start, echo, first, pauses));
  int status = 0;
  for (const std::string* failure :
       std::array<const std::string*, 4>{&start.failure, &echo.failure, &first.failure, &pauses.failure}) {
    if (failure->empty()) continue;
    std::fprintf(stderr, "crc16calc-bench: a measurement failed: %s\n", failure->c_str());
    status = 1;
  }
  return status;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) { return bench::run(argc, argv); }
