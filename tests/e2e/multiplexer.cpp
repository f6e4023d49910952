#include "e2e/multiplexer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <system_error>
#include <thread>

#include "e2e/plain_run.hpp"
#include "support/child_process.hpp"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// A name no other test of this run or of another run uses.
std::string uniqueName(std::string_view kind) {
  static std::atomic<int> counter{0};
  return "crc16calc-" + std::string(kind) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

bool installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/bin:/usr/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

struct CommandRun {
  ExitStatus status;
  std::string output;  // standard output and error together
};

// Runs a command to its end with standard input on /dev/null, and reads
// what it writes. A command still running after the default timeout is
// killed.
CommandRun runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  const testsupport::ExecImage image(argv.front(), environment, {argv.begin() + 1, argv.end()});
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  const pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    image.exec();
  }
  close(out[1]);
  CommandRun run;
  const auto deadline = Clock::now() + kDefaultTimeout;
  for (;;) {
    pollfd fd{out[0], POLLIN, 0};
    const auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now()).count();
    if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) == 0) {
      ADD_FAILURE() << argv.front() << " " << (argv.size() > 3 ? argv[3] : "") << " did not end";
      testsupport::killAndReap(pid);
      close(out[0]);
      run.status = ExitStatus::signalled(SIGKILL);
      return run;
    }
    char buffer[4096];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got > 0) {
      run.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = ExitStatus::fromWaitStatus(status);
  return run;
}

std::vector<std::string> trimmedLines(std::string_view text) {
  std::vector<std::string> lines = splitLines(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

std::string shown(const std::vector<std::string>& rows) {
  std::ostringstream out;
  for (std::size_t i = 0; i < rows.size(); ++i) out << (i < 9 ? " " : "") << i + 1 << "|" << rows[i] << "\n";
  return out.str();
}

// ------------------------------------------------------------------ tmux

// A tmux server on a socket of its own (-L) in a folder of its own
// (TMUX_TMPDIR), with no configuration file; one detached session whose
// window keeps its size until resized, and stays once its command has ended.
class Tmux final : public Multiplexer {
public:
  Tmux(const MultiplexerOptions& options, const std::vector<std::string>& command) : socket_(uniqueName("tmux")) {
    EnvChanges env = options.env;
    env.emplace_back("TMUX_TMPDIR", dir_.path().string());
    env.emplace_back("TMUX", std::nullopt);
    environment_ = testsupport::childEnvironment("xterm-256color", env);
    std::vector<std::string> args;
    if (!options.windowTerm.empty()) args = {"set-option", "-g", "default-terminal", options.windowTerm, ";"};
    for (const char* arg :
         {"set-option", "-g", "remain-on-exit", "on", ";", "new-session", "-d", "-s", "crc", "-x", "80", "-y", "25"}) {
      args.emplace_back(arg);
    }
    args.insert(args.end(), command.begin(), command.end());
    started_ = tmux(args);
  }
  ~Tmux() override { tmux({"kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool started() const { return started_; }
  const char* name() const override { return "tmux"; }

  void type(std::string_view bytes) override { tmux({"send-keys", "-t", "crc", "-l", "--", std::string(bytes)}); }

  void resize(int rows, int cols) override {
    tmux({"resize-window", "-t", "crc", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }

  std::vector<std::string> rows() override {
    const CommandRun run = runCommand(argvOf({"capture-pane", "-p", "-t", "crc"}), environment_);
    return trimmedLines(run.output);
  }

  // From capture-pane -e: each row's text with the SGR sequences that set
  // its attributes, the state carried over from the row before.
  std::optional<int> foreground(int row, int col) override {
    const CommandRun run = runCommand(argvOf({"capture-pane", "-p", "-e", "-t", "crc"}), environment_);
    const std::vector<std::string> lines = splitLines(run.output);
    int colour = -1;
    bool bold = false;
    for (int r = 1; r <= static_cast<int>(lines.size()); ++r) {
      const std::string& line = lines[static_cast<std::size_t>(r - 1)];
      int c = 0;
      for (std::size_t at = 0; at < line.size();) {
        if (line.compare(at, 2, "\x1b[") == 0) {
          const std::size_t end = line.find('m', at);
          if (end == std::string::npos) break;
          applySgr(line.substr(at + 2, end - at - 2), colour, bold);
          at = end + 1;
          continue;
        }
        // A character begins here: not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80 && ++c == col && r == row) {
          return colour >= 0 && colour < 8 && bold ? colour + 8 : colour;
        }
        ++at;
      }
    }
    return -1;  // past the text: blank cells in the default colours
  }

  std::optional<Cursor> cursor() override {
    const CommandRun run = runCommand(
        argvOf({"display-message", "-p", "-t", "crc", "#{cursor_x} #{cursor_y} #{cursor_flag}"}), environment_);
    std::istringstream fields(run.output);
    int x = 0;
    int y = 0;
    int visible = 0;
    if (!(fields >> x >> y >> visible)) return std::nullopt;
    return Cursor{y + 1, x + 1, visible != 0};
  }

  std::string as(std::string_view utf8) const override { return std::string(utf8); }

private:
  static void applySgr(const std::string& parameters, int& colour, bool& bold) {
    std::vector<int> values;
    std::istringstream in(parameters);
    std::string value;
    while (std::getline(in, value, ';')) values.push_back(value.empty() ? 0 : std::stoi(value));
    if (values.empty()) values.push_back(0);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      if (v == 0) {
        colour = -1;
        bold = false;
      } else if (v == 1) {
        bold = true;
      } else if (v == 22) {
        bold = false;
      } else if (v >= 30 && v <= 37) {
        colour = v - 30;
      } else if (v >= 90 && v <= 97) {
        colour = v - 90 + 8;
      } else if (v == 39) {
        colour = -1;
      } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
        if (v == 38) colour = values[i + 2];
        i += 2;
      }
    }
  }

  std::vector<std::string> argvOf(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"tmux", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  bool tmux(const std::vector<std::string>& args) {
    const CommandRun run = runCommand(argvOf(args), environment_);
    if (run.status == ExitStatus::exited(0)) return true;
    // kill-server after the server has gone on its own is no failure.
    if (args.front() != "kill-server") ADD_FAILURE() << "tmux " << args.front() << ": " << run.output;
    return false;
  }

  TemporaryDirectory dir_{"crc16calc-tmux"};
  std::string socket_;
  std::vector<std::string> environment_;
  bool started_ = false;
};

// ---------------------------------------------------------------- screen

// GNU screen attached to a pseudo-terminal of 80 × 25, as a user runs it,
// with a configuration of its own and its sockets in a folder of its own
// (SCREENDIR). Its window takes the terminal's size; the window is read
// with hardcopy, the cursor from the terminal screen draws on.
class Screen final : public Multiplexer {
public:
  Screen(const MultiplexerOptions& options, const std::vector<std::string>& command)
      : session_(uniqueName("screen")), config_(dir_.path() / "screenrc"), hardcopy_(dir_.path() / "hardcopy") {
    {
      std::ofstream config(config_);
      // Messages (hardcopy's "written to") go at once: they would take the
      // terminal's cursor.
      config << "startup_message off\ndefutf8 on\naltscreen " << (options.screenAltScreen ? "on" : "off")
             << "\nhardcopy_append off\ndefscrollback 0\n"
             << "msgwait 0\nmsgminwait 0\n";
      if (!options.windowTerm.empty()) config << "term " << options.windowTerm << "\n";
    }
    EnvChanges env = options.env;
    env.emplace_back("SCREENDIR", dir_.path().string());
    env.emplace_back("STY", std::nullopt);
    environment_ = testsupport::childEnvironment("xterm-256color", env);
    std::vector<std::string> argv{"screen", "-U", "-S", session_, "-c", config_.string()};
    argv.insert(argv.end(), command.begin(), command.end());
    terminal_ = std::make_unique<PtySession>(PtyOptions{.env = env, .command = argv});
  }
  ~Screen() override { screen({"-X", "quit"}); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  const char* name() const override { return "screen"; }

  void type(std::string_view bytes) override {
    // Every byte as an octal escape: stuff then reads none of them as
    // one of its own escapes or variables.
    std::string escaped;
    for (const char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      escaped += '\\';
      escaped += static_cast<char>('0' + (b >> 6));
      escaped += static_cast<char>('0' + ((b >> 3) & 7));
      escaped += static_cast<char>('0' + (b & 7));
    }
    screen({"-p", "0", "-X", "stuff", escaped});
  }

  void resize(int rows, int cols) override { terminal_->resize(rows, cols); }

  std::vector<std::string> rows() override {
    // screen draws on its terminal meanwhile: take that in, so that it is
    // never held up writing.
    terminal_->pumpFor(Duration{5});
    std::error_code ignored;
    std::filesystem::remove(hardcopy_, ignored);
    screen({"-p", "0", "-X", "hardcopy", hardcopy_.string()});
    // A query is answered once the commands sent before it are done.
    screen({"-Q", "info"});
    std::ifstream in(hardcopy_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return trimmedLines(text.str());
  }

  // Its place as the window holds it, "(column,row)/(width,height)..."
  // from the info query; shown or hidden as screen shows it on its
  // terminal.
  std::optional<int> foreground(int, int) override { return std::nullopt; }

  std::optional<Cursor> cursor() override {
    terminal_->pumpFor(Duration{5});
    std::istringstream info(screen({"-Q", "info"}).output);
    char open = 0;
    char comma = 0;
    Cursor cursor;
    if (!(info >> open >> cursor.col >> comma >> cursor.row) || open != '(' || comma != ',') return std::nullopt;
    cursor.visible = terminal_->cursor().visible;
    return cursor;
  }

  std::string as(std::string_view utf8) const override {
    // The test's own texts: well-formed UTF-8. Of a character of two to
    // four bytes, the low 6 bits come from its last byte and the 2 above
    // them from the one before.
    std::string bytes;
    for (std::size_t at = 0; at < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[at]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (length == 1) {
        bytes.push_back(static_cast<char>(lead));
      } else {
        const auto before = static_cast<unsigned char>(length == 2 ? lead : utf8[at + length - 2]);
        const auto last = static_cast<unsigned char>(utf8[at + length - 1]);
        bytes.push_back(static_cast<char>(((before & 0x03) << 6) | (last & 0x3F)));
      }
      at += length;
    }
    return bytes;
  }

private:
  CommandRun screen(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"screen", "-S", session_};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, environment_);
  }

  TemporaryDirectory dir_{"crc16calc-screen"};
  std::string session_;
  std::filesystem::path config_;
  std::filesystem::path hardcopy_;
  std::vector<std::string> environment_;
  std::unique_ptr<PtySession> terminal_;
};

}  // namespace

std::unique_ptr<Multiplexer> Multiplexer::start(const MultiplexerOptions& options,
                                                const std::vector<std::string>& command) {
  const std::string program = options.kind == MultiplexerKind::Tmux ? "tmux" : "screen";
  if (!installed(program)) {
    ADD_FAILURE() << program << " is not installed; the test command installs it (tools/deps.sh)";
    return nullptr;
  }
  if (options.kind == MultiplexerKind::Screen) return std::make_unique<Screen>(options, command);
  auto tmux = std::make_unique<Tmux>(options, command);
  if (!tmux->started()) return nullptr;
  return tmux;
}

testing::AssertionResult Multiplexer::waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                                              std::string_view what, Duration timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::vector<std::string> now = rows();
    if (done(now)) return testing::AssertionSuccess();
    if (Clock::now() >= deadline) {
      return testing::AssertionFailure() << "not seen in " << name() << " within " << timeout.count() << " ms: " << what
                                         << "\nthe window holds:\n"
                                         << shown(now);
    }
    std::this_thread::sleep_for(Duration{20});
  }
}

testing::AssertionResult Multiplexer::waitForScreen(const std::vector<std::string>& expected, std::string_view what,
                                                    Duration timeout) {
  std::vector<std::string> wanted;
  wanted.reserve(expected.size());
  for (const std::string& row : expected) wanted.push_back(as(row));
  auto result = waitFor([&](const std::vector<std::string>& now) { return now == wanted; }, what, timeout);
  if (!result) result << "expected:\n" << shown(wanted);
  return result;
}

testing::AssertionResult Multiplexer::waitForRow(int row, std::string_view utf8, Duration timeout) {
  const std::string wanted = as(utf8);
  std::ostringstream what;
  what << "row " << row << " reading \"" << utf8 << "\"";
  return waitFor(
      [&](const std::vector<std::string>& now) {
        return static_cast<std::size_t>(row) <= now.size() && now[static_cast<std::size_t>(row - 1)] == wanted;
      },
      what.str(), timeout);
}

testing::AssertionResult Multiplexer::waitForText(std::string_view utf8, Duration timeout) {
  const std::string wanted = as(utf8);
  return waitFor(
      [&](const std::vector<std::string>& now) {
        for (const std::string& row : now) {
          if (row.find(wanted) != std::string::npos) return true;
        }
        return false;
      },
      std::string("\"").append(utf8).append("\" shown"), timeout);
}

}  // namespace e2e
