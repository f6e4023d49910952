// crc16calc-bench: runs the real crc16calc in a pseudo-terminal, as an
// operator would, and prints one table of what it costs and how well it keeps
// time: processor use while it waits, key echo latency against cat, output
// bytes, start-up, its two exit-prompt pauses and its peak memory.
//
//   crc16calc-bench [--quick] [PATH-TO-crc16calc]
//
// It reports and never judges by its exit status: 0 whatever the figures,
// 1 only when the tool could not be run at all.

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "pty_child.hpp"

#ifndef CRC16CALC_DEFAULT_EXECUTABLE
#define CRC16CALC_DEFAULT_EXECUTABLE "crc16calc"
#endif

namespace bench {
namespace {

using namespace std::chrono_literals;

// How much of each measurement a run takes.
struct Plan {
  const char* name;
  int startRuns;          // start-up samples, of the tool and of true
  Duration idle;          // each idle processor measurement
  int keys;               // echoed keys, for the tool and for cat
  int firstPauseRuns;     // runs that each give one 1 s pause
  int secondPauseCycles;  // extra cycles that each give one 2 s pause
  int bothPausesCycles;   // cycles with the key typed ahead of the prompt
};
constexpr Plan kFull{"full", 10, 3s, 200, 6, 3, 2};
constexpr Plan kQuick{"quick", 3, 1s, 40, 2, 0, 1};

constexpr int kWarmUpKeys = 5;
// One clock tick of the console, 65536 / 1193182 s.
constexpr auto kTick = std::chrono::nanoseconds(console::kTimerCountsPerTick * 1'000'000'000 / console::kTimerRateHz);
constexpr auto kScreenQuiet = 100ms;  // output quiet this long: the screen is complete
constexpr auto kEchoTail = 2ms;       // the rest of an echo's update
constexpr auto kTimeout = 10s;

// The four fields of one cycle (1, 3, 0, 10: CRC 50637, C5CD).
constexpr std::string_view kFields = "1\r3\r0\r10\r";
constexpr std::string_view kFirstPrompt = "Numero automate ?";
constexpr std::string_view kExitPromptEnd = ">ortir";
constexpr std::string_view kBreak = "\x03";
constexpr std::string_view kBackspace = "\x7f";

// The goals the figures are held against.
constexpr double kIdleCpuGoalPercent = 0.5;
constexpr double kEchoRatioGoal = 2.0;
constexpr std::size_t kFirstCycleGoalBytes = std::size_t{3} * 1024;
constexpr double kKeyGoalBytes = 16;
constexpr double kFirstPauseLow = 0.93, kFirstPauseHigh = 0.99;
constexpr double kSecondPauseLow = 1.92, kSecondPauseHigh = 1.98;

class Unrunnable : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// The i-th of n moments spread over one clock tick. A pause lasts between
// n - 1 and n tick periods depending on where in a tick it starts; the runs
// are scripted, so without this every sample would start at the same place.
Duration phase(int i, int n) { return kTick * i / std::max(n, 1); }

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
  std::array<char, 256> text{};
  va_list values;
  va_start(values, pattern);
  std::vsnprintf(text.data(), text.size(), pattern, values);
  va_end(values);
  return text.data();
}

// ------------------------------------------------------------------ table

struct Row {
  std::string measure;
  std::string result;
  std::string goal;
  std::string verdict;
};

std::string verdict(bool met) { return met ? "met" : "MISSED"; }

void printTable(const std::vector<Row>& rows) {
  const std::array<std::string, 4> heading{"Measure", "Result", "Goal", "Verdict"};
  std::array<std::size_t, 4> width{};
  const auto cellsOf = [](const Row& row) {
    return std::array<std::string, 4>{row.measure, row.result, row.goal, row.verdict};
  };
  // Display width: UTF-8 continuation bytes take no column.
  const auto columns = [](const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  for (std::size_t i = 0; i < 4; ++i) width[i] = columns(heading[i]);
  for (const Row& row : rows) {
    const auto cells = cellsOf(row);
    for (std::size_t i = 0; i < 4; ++i) width[i] = std::max(width[i], columns(cells[i]));
  }
  const auto line = [&](const std::array<std::string, 4>& cells) {
    std::string text = "|";
    for (std::size_t i = 0; i < 4; ++i) text += " " + cells[i] + std::string(width[i] - columns(cells[i]), ' ') + " |";
    std::puts(text.c_str());
  };
  line(heading);
  std::string rule = "|";
  for (std::size_t w : width) rule += std::string(w + 2, '-') + "|";
  std::puts(rule.c_str());
  for (const Row& row : rows) line(cellsOf(row));
}

// ---------------------------------------------------------------- machine

std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.starts_with("model name")) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return "unknown processor";
}

std::string machine() {
  utsname name{};
  const std::string kernel = uname(&name) == 0 ? std::string(name.sysname) + " " + name.release : "unknown kernel";
  return format("%s, %ld cores, %s", cpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN), kernel.c_str());
}

// ------------------------------------------------------------ the runs

std::optional<Hit> need(std::optional<Hit> hit, const char* what) {
  if (!hit) throw std::runtime_error(std::string("no ") + what + " within the time allowed");
  return hit;
}

// Starts the tool and waits until its first screen is complete: the first
// prompt is out and nothing more comes for a moment. Returns that moment.
Clock::time_point startTool(PtyChild& tool) {
  if (!tool.waitVisible(kFirstPrompt, 0, kTimeout)) {
    throw Unrunnable("the tool did not show its first field (\"" + std::string(kFirstPrompt) + "\")");
  }
  const auto last = tool.waitQuiet(kScreenQuiet, kTimeout);
  if (!last) throw std::runtime_error("the first screen never became quiet");
  return *last;
}

struct Latencies {
  std::vector<double> echo;   // seconds
  double keyBytes = 0;        // per echoed digit
  double backspaceBytes = 0;  // per erased digit
};

// Types a digit and waits for its echo, then erases it with Backspace, so
// the field never grows.
Latencies measureEcho(PtyChild& child, int keys) {
  Latencies result;
  std::size_t keyBytes = 0;
  std::size_t backspaceBytes = 0;
  for (int i = 0; i < kWarmUpKeys + keys; ++i) {
    const char digit[2] = {static_cast<char>('0' + i % 10), '\0'};
    std::size_t from = child.size();
    const Clock::time_point sent = child.send(digit);
    const Hit echo = *need(child.waitVisible(digit, from, kTimeout), "echo of a digit");
    child.waitQuiet(kEchoTail, kTimeout);
    const std::size_t echoBytes = child.size() - from;

    from = child.size();
    child.send(kBackspace);
    need(child.waitAny(from, kTimeout), "output for Backspace");
    child.waitQuiet(kEchoTail, kTimeout);
    if (i < kWarmUpKeys) continue;
    result.echo.push_back(seconds(echo.at - sent));
    keyBytes += echoBytes;
    backspaceBytes += child.size() - from;
  }
  result.keyBytes = static_cast<double>(keyBytes) / keys;
  result.backspaceBytes = static_cast<double>(backspaceBytes) / keys;
  return result;
}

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

struct Session {
  IdleCpu fieldIdle;
  IdleCpu promptIdle;
  std::size_t firstCycleBytes = 0;
  Latencies tool;
  std::vector<double> secondPause;
  std::vector<double> bothPauses;
  std::optional<long> peakKiB;
  std::optional<int> exitStatus;
};

// Types the fields of a cycle and returns when the exit prompt came out:
// the cursor is hidden from then until the next cycle's first field.
Hit typeCycle(PtyChild& tool, std::string_view keys) {
  const std::size_t from = tool.size();
  tool.send(keys);
  return *need(tool.waitRaw(kCursorHide, from, kTimeout), "exit prompt");
}

// With the prompt out since `prompt`, presses `key` once the key wait has
// long begun and returns the 2 s pause: from the key to the tool's next
// cursor show (the next cycle's first field, or the end of the tool).
double pressAfterFirstPause(PtyChild& tool, const Hit& prompt, Duration later, std::string_view key,
                            const std::function<void()>& beforeKey = {}) {
  tool.pumpFor(prompt.at + 1500ms + later - Clock::now());
  if (beforeKey) beforeKey();
  const std::size_t from = tool.size();
  const Clock::time_point pressed = tool.send(key);
  const Hit shown = *need(tool.waitRaw(kCursorShow, from, kTimeout), "cursor after the 2 s pause");
  return seconds(shown.at - pressed);
}

// One tool run through several cycles: idle in a field, the first cycle's
// output, idle at the key wait, key echoes, and the 2 s pause.
Session runSession(const std::string& path, const Plan& plan) {
  Session s;
  PtyChild tool({path});
  startTool(tool);
  s.fieldIdle = measureIdle(tool, plan.idle);

  // The first cycle, typed field by field.
  const std::vector<std::pair<std::string_view, std::string_view>> steps{{"1", "1"},
                                                                         {"\r", "Fonction Modbus"},
                                                                         {"3", "3"},
                                                                         {"\r", "Adresse (decimal)"},
                                                                         {"0", "0"},
                                                                         {"\r", "Nb de data"},
                                                                         {"1", "1"},
                                                                         {"0", "0"},
                                                                         {"\r", kExitPromptEnd}};
  std::optional<Hit> prompt;
  for (const auto& [key, shows] : steps) {
    const std::size_t from = tool.size();
    tool.send(key);
    prompt = need(tool.waitVisible(shows, from, kTimeout), "the next step of the first cycle");
  }
  // Up to the key wait: the 1 s pause is over and all of the cycle is out.
  tool.pumpFor(prompt->at + 1200ms - Clock::now());
  s.firstCycleBytes = tool.size();
  s.promptIdle = measureIdle(tool, plan.idle);
  {
    const std::size_t from = tool.size();
    const Clock::time_point pressed = tool.send("x");
    const Hit shown = *need(tool.waitRaw(kCursorShow, from, kTimeout), "the second cycle");
    s.secondPause.push_back(seconds(shown.at - pressed));
  }

  s.tool = measureEcho(tool, plan.keys);

  // The samples of the 2 s pause: the one above, these, and the last one.
  const int secondPauses = plan.secondPauseCycles + 2;
  for (int i = 0; i < plan.secondPauseCycles; ++i) {
    const Hit cyclePrompt = typeCycle(tool, kFields);
    s.secondPause.push_back(pressAfterFirstPause(tool, cyclePrompt, phase(i + 1, secondPauses), "x"));
  }
  for (int i = 0; i < plan.bothPausesCycles; ++i) {
    tool.pumpFor(phase(i, plan.bothPausesCycles));
    const Hit hidden = typeCycle(tool, std::string(kFields) + "x");
    const Hit shown = *need(tool.waitRaw(kCursorShow, hidden.rawEnd, kTimeout), "the next cycle");
    s.bothPauses.push_back(seconds(shown.at - hidden.at));
  }
  // The last cycle ends the tool with S; its peak memory just before.
  const Hit last = typeCycle(tool, kFields);
  s.secondPause.push_back(pressAfterFirstPause(tool, last, phase(secondPauses - 1, secondPauses), "s",
                                               [&] { s.peakKiB = tool.peakResidentKiB(); }));
  s.exitStatus = tool.waitExit(kTimeout);
  return s;
}

// The 1 s pause: from the exit prompt's line to the moment the tool takes a
// key typed before it ended. A Ctrl-C typed during the pause only marks the
// break; the tool ends, at once and silently, when its key wait takes the
// queued key, and shows its cursor again as it goes.
double firstPause(const std::string& path, Duration later) {
  PtyChild tool({path});
  startTool(tool);
  tool.pumpFor(later);
  const std::size_t from = tool.size();
  tool.send(kFields);
  const Hit prompt = *need(tool.waitVisible(kExitPromptEnd, from, kTimeout), "exit prompt");
  tool.send(kBreak);
  // The break interrupts and flushes the line's input; the key comes after it.
  tool.pumpFor(10ms);
  tool.send("x");
  const Hit end = *need(tool.waitRaw(kCursorShow, prompt.rawEnd, kTimeout), "the end after the 1 s pause");
  tool.waitExit(kTimeout);
  return seconds(end.at - prompt.at);
}

struct StartUp {
  std::vector<double> tool;
  std::vector<double> trueCommand;
};

StartUp measureStartUp(const std::string& path, int runs) {
  StartUp result;
  for (int i = 0; i < runs; ++i) {
    PtyChild tool({path});
    const Clock::time_point screen = startTool(tool);
    result.tool.push_back(seconds(screen - tool.started()));
    tool.send(kBreak);
    tool.waitExit(kTimeout);

    PtyChild command({"true"});
    if (!command.waitExit(kTimeout)) throw std::runtime_error("true did not end");
    result.trueCommand.push_back(seconds(command.endedAt() - command.started()));
  }
  return result;
}

Latencies measureCat(int keys) {
  PtyChild cat({"cat"}, PtyChild::Kind::RawCat);
  return measureEcho(cat, keys);
}

// ----------------------------------------------------------------- report

std::string micro(double s) { return format("%.0f µs", s * 1e6); }

std::string spread(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return format("%.3f s [%.3f–%.3f], n=%zu", median(values), *low, *high, values.size());
}

bool allWithin(const std::vector<double>& values, double low, double high) {
  return !values.empty() && std::all_of(values.begin(), values.end(), [&](double v) { return v >= low && v <= high; });
}

Row idleRow(const char* where, const IdleCpu& idle) {
  return Row{format("CPU while waiting %s (%.1f s)", where, idle.wall),
             format("%.2f %% (utime+stime; on CPU %.3f %%)", idle.statPercent, idle.onCpuPercent),
             format("≤ %.1f %%", kIdleCpuGoalPercent), verdict(idle.statPercent <= kIdleCpuGoalPercent)};
}

// What each group of runs gave, or why it gave nothing.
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

std::vector<Row> report(const Outcome<Session>& session, const Outcome<Latencies>& cat, const Outcome<StartUp>& start,
                        const Outcome<std::vector<double>>& first) {
  std::vector<Row> rows;
  const auto missing = [&](const std::string& measure, const std::string& why) {
    rows.push_back(Row{measure, "not measured: " + why, "", "—"});
  };

  if (session.value) {
    const Session& s = *session.value;
    rows.push_back(idleRow("in a field", s.fieldIdle));
    rows.push_back(idleRow("at the exit prompt's key wait", s.promptIdle));
    if (cat.value) {
      const double toolMedian = median(s.tool.echo);
      const double catMedian = median(cat.value->echo);
      rows.push_back(
          Row{format("Key echo latency, median / p90 (%zu keys)", s.tool.echo.size()),
              "tool " + micro(toolMedian) + " / " + micro(quantile(s.tool.echo, 0.9)) + "; cat " + micro(catMedian) +
                  " / " + micro(quantile(cat.value->echo, 0.9)) + format("; ratio %.2f×", toolMedian / catMedian),
              format("median ≤ %.0f × cat", kEchoRatioGoal), verdict(toolMedian <= kEchoRatioGoal * catMedian)});
    } else {
      missing("Key echo latency", "cat: " + cat.failure);
    }
    rows.push_back(Row{"Output, first cycle (start screen to the key wait)", format("%zu B", s.firstCycleBytes),
                       format("≤ %zu B", kFirstCycleGoalBytes), verdict(s.firstCycleBytes <= kFirstCycleGoalBytes)});
    rows.push_back(Row{"Output per echoed key",
                       format("%.1f B (Backspace %.1f B)", s.tool.keyBytes, s.tool.backspaceBytes),
                       format("≤ %.0f B", kKeyGoalBytes), verdict(s.tool.keyBytes <= kKeyGoalBytes)});
  } else {
    missing("CPU, key echo, output bytes, 2 s pause, memory", session.failure);
  }

  if (start.value) {
    const double toolStart = median(start.value->tool);
    const double trueStart = median(start.value->trueCommand);
    rows.push_back(
        Row{format("Start-up to the first screen, median of %zu", start.value->tool.size()),
            format("%.2f ms; true %.2f ms; ratio %.1f×", toolStart * 1e3, trueStart * 1e3, toolStart / trueStart),
            "reported", "—"});
  } else {
    missing("Start-up", start.failure);
  }

  if (first.value) {
    rows.push_back(Row{"1 s pause: prompt line out to a key typed before it taken", spread(*first.value),
                       format("%.2f..%.2f s", kFirstPauseLow, kFirstPauseHigh),
                       verdict(allWithin(*first.value, kFirstPauseLow, kFirstPauseHigh))});
  } else {
    missing("1 s pause", first.failure);
  }
  if (session.value) {
    const Session& s = *session.value;
    rows.push_back(Row{"2 s pause: key typed at the key wait to the next field", spread(s.secondPause),
                       format("%.2f..%.2f s", kSecondPauseLow, kSecondPauseHigh),
                       verdict(allWithin(s.secondPause, kSecondPauseLow, kSecondPauseHigh))});
    constexpr double kBothLow = kFirstPauseLow + kSecondPauseLow;
    constexpr double kBothHigh = kFirstPauseHigh + kSecondPauseHigh;
    rows.push_back(Row{"Both pauses, key typed with the last field", spread(s.bothPauses),
                       format("%.2f..%.2f s", kBothLow, kBothHigh),
                       verdict(allWithin(s.bothPauses, kBothLow, kBothHigh))});
  }

  const console::TickUnits units = console::toneUnits(0.4);
  const double toneSeconds = console::unitsToSeconds(units);
  rows.push_back(Row{"Tone at a key (200 Hz, 0.4 tick)",
                     format("%lld units of 1/32 tick = %.1f ms (computed: it goes to the sound device, "
                            "not to the terminal)",
                            static_cast<long long>(units), toneSeconds * 1e3),
                     "≈ 22 ms", "—"});
  if (session.value) {
    const Session& s = *session.value;
    rows.push_back(Row{"Peak resident memory (VmHWM, before the end)",
                       s.peakKiB ? format("%ld KiB", *s.peakKiB) : std::string("not readable"), "reported", "—"});
    rows.push_back(Row{"End with S",
                       s.exitStatus ? format("exit status %d", *s.exitStatus) : std::string("did not end"),
                       "exit status 0", verdict(s.exitStatus == 0)});
  }
  return rows;
}

// The tool next to this command (../crc16calc from bench/), else the one
// the build made.
std::string defaultExecutable() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = self.parent_path().parent_path() / "crc16calc";
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return CRC16CALC_DEFAULT_EXECUTABLE;
}

int usage(FILE* to) {
  std::fputs(
      "usage: crc16calc-bench [--quick] [PATH-TO-crc16calc]\n"
      "  Runs crc16calc in a pseudo-terminal and prints a table of its figures.\n"
      "  --quick  fewer samples (about 15 s), for a smoke run\n",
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
  const std::string tool = path.value_or(defaultExecutable());
  if (access(tool.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "crc16calc-bench: cannot run %s: %s\n", tool.c_str(), std::strerror(errno));
    return 1;
  }

  // The first start decides whether the tool can be run at all.
  Outcome<StartUp> start;
  try {
    start.value = measureStartUp(tool, plan->startRuns);
  } catch (const Unrunnable& e) {
    std::fprintf(stderr, "crc16calc-bench: %s could not be run: %s\n", tool.c_str(), e.what());
    return 1;
  } catch (const std::exception& e) {
    start.failure = e.what();
  }
  const auto cat = attempt<Latencies>([&] { return measureCat(plan->keys); });
  const auto session = attempt<Session>([&] { return runSession(tool, *plan); });
  const auto first = attempt<std::vector<double>>([&] {
    std::vector<double> pauses;
    pauses.reserve(static_cast<std::size_t>(plan->firstPauseRuns));
    for (int i = 0; i < plan->firstPauseRuns; ++i) pauses.push_back(firstPause(tool, phase(i, plan->firstPauseRuns)));
    return pauses;
  });

  std::printf("crc16calc-bench (%s run) of %s\n\n", plan->name, tool.c_str());
  std::vector<Row> rows{Row{"Machine", machine(), "", ""}};
  const std::vector<Row> figures = report(session, cat, start, first);
  rows.insert(rows.end(), figures.begin(), figures.end());
  printTable(rows);
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) { return bench::run(argc, argv); }
