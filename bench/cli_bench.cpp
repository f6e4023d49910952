// crc16calc-cli-bench: frames per second through `crc16calc --crc` and
// `crc16calc --check` on standard input, each side by side in the same run
// with an equivalent Python loop over crcmod (bench/crcmod_loop.py), and
// through `crc16calc --decode` alone; the peak memory of each.
//
// --crc and its loop read the same file of random six-byte frames, one per
// line; --check, its loop and --decode a file of read requests with their
// CRC, one in a thousand wrong. Both programs of a pair
// write into a pipe that this program reads; the runs alternate (tool, Python, tool, ...) so that a
// busy moment of the machine falls on both. Each run is timed from before
// fork() to the return of wait4(), whose rusage gives the peak resident
// memory. The two programs' outputs are compared byte for byte. It reports
// and never fails on a figure: it fails only when the tool cannot run or
// gives a wrong answer.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::size_t lines = 1000000;
  std::size_t smallLines = 1000;  // the memory of a short run, to show it flat
  int rounds = 9;
  std::string tool = CRC16CALC_DEFAULT_EXECUTABLE;
  std::string script = CRC16CALC_CRCMOD_SCRIPT;
  std::string python;  // found when empty
};

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKiB = 0;
  int status = -1;
};

// One program: its command line and its runs.
struct Program {
  std::string label;
  std::vector<std::string> argv;
  std::vector<Measure> runs;
  Measure small;
};

std::string today() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&now));
  return text;
}

// What a program wrote: its lines and a hash of every byte. Taken only in
// the runs that check the answers, not in the timed ones, so that the
// reader never holds the program back.
struct Answers {
  std::size_t lines = 0;
  std::uint64_t hash = 14695981039346656037ULL;
  std::uint64_t pending = 0;  // bytes not yet hashed, oldest lowest
  unsigned pendingCount = 0;

  void add(const char* data, std::size_t size) {
    lines += static_cast<std::size_t>(std::count(data, data + size, '\n'));
    std::size_t i = 0;
    while (i < size && pendingCount != 0) addByte(data[i++]);
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, data + i, 8);
      mix(word);
    }
    while (i < size) addByte(data[i++]);
  }
  void addByte(char c) {
    pending |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * pendingCount);
    if (++pendingCount == 8) {
      mix(pending);
      pending = 0;
      pendingCount = 0;
    }
  }
  void mix(std::uint64_t word) { hash = (hash ^ word) * 1099511628211ULL; }
  bool operator==(const Answers&) const = default;
};

// Runs argv with stdin from `input` and stdout into a pipe that is read as
// it comes, the way a script's next command would take it; stderr goes to
// the file `errors`. The child's peak memory counts the pages it shares
// with this process when forked, so this process holds nothing large.
Measure run(const std::vector<std::string>& argv, const std::string& input, Answers* output,
            const std::string& errors) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int out[2] = {-1, -1};
  if (in < 0 || err < 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot open the benchmark's files: " + std::string(std::strerror(errno)));
  }
  // The same large pipe for both programs, so that neither waits on a
  // small one.
  fcntl(out[1], F_SETPIPE_SZ, 1 << 20);
  if (output != nullptr) *output = Answers{};
  Measure m;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  static char buffer[1 << 20];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      if (output != nullptr) output->add(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(out[0]);
  close(in);
  close(err);
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakKiB = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

std::uint16_t crc16Modbus(const std::uint8_t* bytes, std::size_t size) {
  unsigned crc = 0xFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U;
  }
  return static_cast<std::uint16_t>(crc);
}

// What each line of an input holds.
enum class Frames { RandomBytes, Requests };

// `lines` frames: six random bytes each, or read requests of functions 1
// to 4 with their CRC (one in a thousand wrong), as pairs and blanks.
void writeInput(const std::string& path, std::size_t lines, Frames frames) {
  std::mt19937 random(20261223);
  std::uniform_int_distribution<unsigned> byte(0, 255);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::ofstream file(path, std::ios::binary);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    std::uint8_t frame[8];
    for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(byte(random));
    std::size_t size = 6;
    if (frames == Frames::Requests) {
      frame[1] = static_cast<std::uint8_t>(1 + frame[1] % 4);
      frame[4] = 0;
      frame[5] = static_cast<std::uint8_t>(1 + frame[5] % 125);
      const std::uint16_t crc = crc16Modbus(frame, 6);
      frame[6] = static_cast<std::uint8_t>(crc & 0xFFU);
      frame[7] = static_cast<std::uint8_t>((crc >> 8U) ^ (i % 1000 == 999 ? 1U : 0U));
      size = 8;
    }
    for (std::size_t b = 0; b < size; ++b) {
      text += kDigits[frame[b] >> 4U];
      text += kDigits[frame[b] & 15U];
      text += b + 1 == size ? '\n' : ' ';
    }
    // In pieces: this process stays small (see run()).
    if (text.size() > 60000) {
      file << text;
      text.clear();
    }
  }
  file << text;
}

// This process's resident memory now, in KiB.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A Python 3 that has crcmod, Debian's first.
std::optional<std::string> findPython(const Options& options) {
  std::vector<std::string> candidates;
  if (!options.python.empty()) candidates.push_back(options.python);
  candidates.insert(candidates.end(), {"/usr/bin/python3", "/usr/local/bin/python3"});
  for (const std::string& python : candidates) {
    if (access(python.c_str(), X_OK) != 0) continue;
    const std::string probe = python + " -E -c 'import crcmod.predefined' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return std::nullopt;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string duration(double seconds) {
  char text[32];
  if (seconds < 1) {
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  }
  return text;
}

std::string rate(double perSecond) {
  char text[32];
  if (perSecond >= 1e6) {
    std::snprintf(text, sizeof text, "%.2f M/s", perSecond / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f k/s", perSecond / 1e3);
  }
  return text;
}

std::string mebibytes(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
  return text;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--quick") {
      options.lines = 20000;
      options.rounds = 1;
    } else if (arg == "--lines") {
      options.lines = std::stoul(value());
    } else if (arg == "--rounds") {
      options.rounds = std::max(1, std::stoi(value()));
    } else if (arg == "--python") {
      options.python = value();
    } else if (arg == "--tool") {
      options.tool = value();
    } else {
      throw std::invalid_argument(
          "usage: crc16calc-cli-bench [--quick] [--lines N] [--rounds N] [--tool PATH] "
          "[--python PATH]");
    }
  }
  return options;
}

}  // namespace

// One measured form of the tool, with its Python loop when it has one.
struct Scenario {
  std::string option;  // --crc, --check, --decode
  Frames frames;
  bool withPython;
  int status;        // the status both programs end with
  const char* goal;  // the rate over the Python loop's that is aimed at
};

// Runs one scenario's rounds and prints its table; false when the tool
// failed or its answers differ from the loop's.
bool measure(const Scenario& scenario, const Options& options, const std::optional<std::string>& python,
             const std::string& dir) {
  const std::string input = dir + "/frames.txt";
  const std::string smallInput = dir + "/few-frames.txt";
  writeInput(input, options.lines, scenario.frames);
  writeInput(smallInput, options.smallLines, scenario.frames);
  std::vector<Program> programs;
  programs.push_back({"crc16calc " + scenario.option, {options.tool, scenario.option}, {}, {}});
  if (python && scenario.withPython) {
    // -E: PYTHONUNBUFFERED and the like would slow its output down.
    std::vector<std::string> argv{*python, "-E", options.script};
    if (scenario.option == "--check") argv.push_back("--check");
    programs.push_back(
        {std::string("python3 crcmod loop") + (scenario.option == "--check" ? " --check" : ""), argv, {}, {}});
  }
  bool ok = true;
  try {
    for (Program& program : programs) program.small = run(program.argv, smallInput, nullptr, dir + "/stderr");
    for (int round = 0; round < options.rounds; ++round) {
      for (std::size_t p = 0; p < programs.size(); ++p) {
        const Measure m = run(programs[p].argv, input, nullptr, dir + "/stderr");
        programs[p].runs.push_back(m);
        if (m.status != scenario.status) {
          std::fprintf(stderr, "%s ended with status %d: %s\n", programs[p].label.c_str(), m.status,
                       readFile(dir + "/stderr").substr(0, 400).c_str());
          if (p == 0) ok = false;
        }
      }
    }
    // The answers, checked once more in runs that are not timed.
    Answers toolAnswers;
    run(programs[0].argv, input, &toolAnswers, dir + "/stderr");
    if (scenario.option != "--decode" && toolAnswers.lines != options.lines) {
      std::fprintf(stderr, "crc16calc %s did not answer every line\n", scenario.option.c_str());
      ok = false;
    }
    if (programs.size() == 2) {
      Answers pythonAnswers;
      run(programs[1].argv, input, &pythonAnswers, dir + "/stderr");
      if (!(pythonAnswers == toolAnswers)) {
        std::fprintf(stderr, "the two programs' answers differ\n");
        ok = false;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crc16calc-cli-bench: %s\n", e.what());
    return false;
  }

  std::printf("crc16calc %s: %zu lines of %s, %d round%s%s\n\n", scenario.option.c_str(), options.lines,
              scenario.frames == Frames::RandomBytes ? "six random bytes (18 characters each)"
                                                     : "read requests with their CRC (24 characters each)",
              options.rounds, options.rounds == 1 ? "" : "s", programs.size() == 2 ? ", the programs alternating" : "");
  std::printf(
      "| program | frames per second (median) | time, median (min-max) | CPU, median | peak memory, %zu lines "
      "/ %zu lines |\n",
      options.smallLines, options.lines);
  std::printf("| --- | --- | --- | --- | --- |\n");
  std::vector<double> medians;
  for (const Program& program : programs) {
    if (program.runs.empty()) continue;
    std::vector<double> times;
    std::vector<double> cpu;
    long peak = 0;
    for (const Measure& m : program.runs) {
      times.push_back(m.seconds);
      cpu.push_back(m.cpuSeconds);
      peak = std::max(peak, m.peakKiB);
    }
    const double mid = median(times);
    medians.push_back(mid);
    std::printf("| %s | %s | %s (%s-%s) | %s | %s / %s |\n", program.label.c_str(),
                rate(static_cast<double>(options.lines) / mid).c_str(), duration(mid).c_str(),
                duration(*std::min_element(times.begin(), times.end())).c_str(),
                duration(*std::max_element(times.begin(), times.end())).c_str(), duration(median(cpu)).c_str(),
                mebibytes(program.small.peakKiB).c_str(), mebibytes(peak).c_str());
  }
  if (medians.size() == 2) {
    std::printf("\ncrc16calc %s: %.1f x the Python loop's rate (goal: at least %s)\n", scenario.option.c_str(),
                medians[1] / medians[0], scenario.goal);
  } else if (scenario.withPython) {
    std::printf("\nNo python3 with crcmod (Debian: python3-crcmod): the baseline was not run\n");
  }
  std::printf("\n");
  return ok;
}

int main(int argc, char** argv) {
  Options options;
  try {
    options = parse(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  char dirTemplate[] = "/tmp/crc16calc-cli-bench-XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dirTemplate;
  // Both programs write the same UTF-8 answers ("trouvé").
  setenv("LC_ALL", "C.UTF-8", 1);
  const std::optional<std::string> python = findPython(options);
  const long launcherKiB = residentKiB();

  std::printf("crc16calc's command line on standard input, %s\n", today().c_str());
  std::printf("Machine: %s\n\n", bench::machine().c_str());
  int failure = 0;
  for (const Scenario& scenario :
       {Scenario{"--crc", Frames::RandomBytes, true, 0, "20 x"}, Scenario{"--check", Frames::Requests, true, 1, "10 x"},
        Scenario{"--decode", Frames::Requests, false, 1, ""}}) {
    if (!measure(scenario, options, python, dir)) failure = 1;
  }
  std::printf(
      "Peak memory: the child's ru_maxrss from wait4, which counts what it shares with this launcher "
      "when forked (%s here).\n",
      mebibytes(launcherKiB).c_str());

  for (const char* name : {"frames.txt", "few-frames.txt", "stderr"}) unlink((dir + "/" + name).c_str());
  rmdir(dir.c_str());
  return failure;
}
