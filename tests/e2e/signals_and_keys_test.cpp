// The terminal's own keys and the signals a process can be sent: Ctrl-\ is
// a key, every signal that ends the process puts the terminal back first,
// a stop from outside is followed by the terminal set up and drawn again,
// and a request to end does not wait out the exit prompt's pauses. Each
// runs the tool in the foreground of the pseudo-terminal's session, as a
// person starts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/process.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/temporary_directory.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them
using Clock = std::chrono::steady_clock;

constexpr std::string_view kCtrlBackslash = "\x1c";

// ---------------------------------------------------------------- Ctrl-backslash

TEST(CtrlBackslash, IsCode28InAFieldAndMovesTheEchoOneColumnRight) {
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.send("1");
  s.send(kCtrlBackslash);
  s.send("2");
  ASSERT_TRUE(s.waitFor(
      [](const PtySession& t) {
        return t.rowText(12) == " Numero automate ? 1 2" && t.cursor().row == 12 && t.cursor().col == 23;
      },
      "\" Numero automate ? 1 2\" with the cursor after the 2"));
  s.send(kEnter);
  ASSERT_TRUE(typeRestOfExample(s));
  // The text holds 1, code 28 and 2: its number ends at the code 28.
  EXPECT_TRUE(waitForRows(s, 17, {"numero automate            1"}));
  EXPECT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50637  C5CD"));
  EXPECT_TRUE(endAtExitPrompt(s));
}

TEST(CtrlBackslash, AtTheExitPromptIsAKeyThatStartsANewCycle) {
  PtySession s;
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send(kCtrlBackslash);
  ASSERT_TRUE(waitForField(s, 0));
  EXPECT_EQ(s.status(), ExitStatus::running());
  s.send(kCtrlC);
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

// Every byte a keyboard or a line can send, except the two the terminal
// turns into signals on purpose (Ctrl-C, Ctrl-Z): none may end the tool.
TEST(CtrlBackslash, NoByteTypedEndsTheTool) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b != 3 && b != 26) bytes += static_cast<char>(b);
  }
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.send(bytes);
  s.send(bytes);
  s.pumpFor(Duration{500});
  ASSERT_EQ(s.status(), ExitStatus::running()) << s.describe();
  s.send(kCtrlC);
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

// ---------------------------------------------------------------- signals

// Every signal that ends the tool, and how it ends once the terminal is
// back: a request to end (SIGTERM, SIGHUP) with status 0, the others by the
// signal itself, as a process that did not catch it would.
struct EndingSignal {
  std::string name;
  int sig;
  bool requestsTheEnd;
  ExitStatus expected() const { return requestsTheEnd ? ExitStatus::exited(0) : ExitStatus::signalled(sig); }
};

// No core files from the signals that would write one.
class NoCoreFiles : public testing::Environment {
public:
  void SetUp() override {
    getrlimit(RLIMIT_CORE, &saved_);
    rlimit none{0, saved_.rlim_max};
    setrlimit(RLIMIT_CORE, &none);
  }
  void TearDown() override { setrlimit(RLIMIT_CORE, &saved_); }

private:
  rlimit saved_{};
};
const testing::Environment* const kNoCoreFiles = testing::AddGlobalTestEnvironment(new NoCoreFiles);

std::vector<EndingSignal> endingSignals() {
  return {
      {"Term", SIGTERM, true},  {"Hup", SIGHUP, true},        {"Quit", SIGQUIT, false},     {"Usr1", SIGUSR1, false},
      {"Usr2", SIGUSR2, false}, {"Alrm", SIGALRM, false},     {"Vtalrm", SIGVTALRM, false}, {"Prof", SIGPROF, false},
      {"Xcpu", SIGXCPU, false}, {"Xfsz", SIGXFSZ, false},     {"Trap", SIGTRAP, false},     {"Sys", SIGSYS, false},
      {"Pwr", SIGPWR, false},   {"Stkflt", SIGSTKFLT, false}, {"Io", SIGIO, false},         {"Segv", SIGSEGV, false},
      {"Abrt", SIGABRT, false}, {"Rtmin", SIGRTMIN, false},   {"Rtmax", SIGRTMAX, false},
  };
}

std::vector<EndingSignal> signalsThatKill() {
  std::vector<EndingSignal> kill;
  for (const EndingSignal& s : endingSignals()) {
    if (!s.requestsTheEnd) kill.push_back(s);
  }
  return kill;
}

// In a field with text typed. The terminal is still there after a mere
// SIGHUP (a closed terminal is hostile_input_test's): it gets its settings
// and its normal screen back.
class EndedBySignal : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndedBySignal, InAFieldPutsTheTerminalBackAndEndsAsTheSignalAsks) {
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.send("12");
  ASSERT_TRUE(s.waitForText(12, 20, "12"));
  s.signal(GetParam().sig);
  EXPECT_EQ(s.waitExit(), GetParam().expected());
  EXPECT_TRUE(terminalRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, testing::ValuesIn(endingSignals()), CaseName{});

// A request to end during the pauses is EndRequestedInAPause's, below.
class KilledInThePause : public testing::TestWithParam<EndingSignal> {};

TEST_P(KilledInThePause, DuringTheExitPromptsPausePutsTheTerminalBackAndDiesOfThatSignal) {
  PtySession s;
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.signal(GetParam().sig);
  EXPECT_EQ(s.waitExit(), GetParam().expected());
  EXPECT_TRUE(terminalRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledInThePause, testing::ValuesIn(signalsThatKill()), CaseName{});

// SIGTERM and SIGHUP end the tool at once (status 0), even in the middle of
// the exit prompt's pauses, where Ctrl-Break only marks the break.
struct EndRequest {
  const char* name;
  int sig;
  bool secondPause;  // during the 2-second pause rather than the first one
};

class EndRequestedInAPause : public testing::TestWithParam<EndRequest> {};

TEST_P(EndRequestedInAPause, EndsBeforeThePauseIsOver) {
  const EndRequest& c = GetParam();
  PtySession s;
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  // The prompt shows as its 1-second pause begins (0.93 to 0.99 s); the key
  // typed then is taken as it ends and the 2-second pause (1.92 to 1.98 s)
  // follows, so 1.2 s after the prompt lands early in it.
  Duration left{900};
  if (c.secondPause) {
    s.send("x");
    s.pumpFor(Duration{1200});
    left = Duration{1700};
  }
  const Clock::time_point sent = Clock::now();
  s.signal(c.sig);
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  const auto took = std::chrono::duration_cast<Duration>(Clock::now() - sent);
  // What the pause had left is the bound: a tool that waited it out would
  // take at least that long.
  EXPECT_LT(took.count(), left.count()) << "the tool waited out the pause";
  EXPECT_TRUE(terminalRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequestedInAPause,
                         testing::Values(EndRequest{"TermInTheFirstPause", SIGTERM, false},
                                         EndRequest{"TermInTheSecondPause", SIGTERM, true},
                                         EndRequest{"HupInTheFirstPause", SIGHUP, false},
                                         EndRequest{"HupInTheSecondPause", SIGHUP, true}),
                         CaseName{});

// ---------------------------------------------------------------- SIGSTOP

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// The processes whose parent is `parent`, from the process table.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (command) state ppid ...": the command may hold blanks and
    // parentheses, so the fields are read after the last ')'.
    const std::string stat = contents(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent) children.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return children;
}

// An interactive shell starts the tool as a job. Stopped from outside with
// SIGSTOP, the tool cannot put the terminal back; the shell then sets the
// line its own way (echo, line mode, CR to LF) and writes on the screen.
// Brought back with fg, the tool must set its own modes again and draw its
// whole screen.
TEST(StoppedFromOutside, FgSetsTheTerminalUpAgainAndRedrawsTheWholeScreen) {
  TemporaryDirectory dir;
  const std::filesystem::path before = dir.path() / "before";
  const std::filesystem::path stopped = dir.path() / "stopped";
  const std::filesystem::path after = dir.path() / "after";
  PtySession s(
      {.env = {{"PS1", "$ "}, {"HISTFILE", "/dev/null"}, {"TOOL", toolExecutable()}, {"D", dir.path().string()}},
       .command = {"/bin/bash", "--norc", "--noprofile", "-i"}});
  ASSERT_TRUE(s.waitFor([](const PtySession& t) { return t.screenContains("$"); }, "the shell's prompt"));
  s.send(
      "stty -g > \"$D/before\"; \"$TOOL\"; stty -g > \"$D/stopped\"; printf '\\n\\nshell was here\\n'; fg; "
      "stty -g > \"$D/after\"\r");
  ASSERT_TRUE(waitForField(s, 0));
  s.send("12");
  ASSERT_TRUE(s.waitForText(12, 1, " Numero automate ? 12"));
  const std::vector<pid_t> jobs = childrenOf(s.pid());
  ASSERT_EQ(jobs.size(), 1u) << "the shell should run the tool alone";

  kill(jobs.front(), SIGSTOP);
  ASSERT_TRUE(
      s.waitFor([&](const PtySession&) { return !contents(stopped).empty(); }, "the shell to see the tool stopped"));
  ASSERT_TRUE(s.waitFor([](const PtySession& t) { return t.transcript().find("shell was here") != std::string::npos; },
                        "the shell's text"));

  // Back in the foreground: the whole screen is the tool's again.
  ASSERT_TRUE(waitForStartScreen(s));
  ASSERT_TRUE(s.waitFor(
      [](const PtySession& t) {
        Cursor c = t.cursor();
        return t.rowText(12) == " Numero automate ? 12" && c.visible && c.row == 12 && c.col == 22 &&
               !t.screenContains("shell was here") && !t.screenContains("$");
      },
      "the tool's screen drawn again, field 1 showing 12"));
  for (int row : {1, 2, 10, 11}) EXPECT_EQ(s.rowText(row), "") << "row " << row << "\n" << s.describe();
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(s.rowText(row), "") << "row " << row << "\n" << s.describe();
  const TermiosSnapshot modes = s.termiosNow();
  EXPECT_EQ(modes.lflag & (ICANON | ECHO), 0u) << "line mode or echo left on";
  EXPECT_EQ(modes.iflag & ICRNL, 0u) << "Enter still turned into a line feed";
  EXPECT_EQ(modes.cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_TRUE(s.altScreen());

  // The keys reach the tool as before: Enter ends the field.
  s.send("3\r");
  ASSERT_TRUE(waitForField(s, 1));
  ASSERT_TRUE(typeRestOfExample(s));
  ASSERT_TRUE(s.waitForRow(17, "numero automate            123"));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send(kCtrlC);
  s.send("x");
  ASSERT_TRUE(s.waitFor([&](const PtySession&) { return !contents(after).empty(); }, "the tool to end"));
  EXPECT_EQ(contents(after), contents(before)) << "the line settings after the tool";
  EXPECT_FALSE(s.altScreen());
  EXPECT_TRUE(s.cursor().visible);
  s.send("exit\r");
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace e2e
