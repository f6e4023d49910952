// Ctrl-Z: the tool stops with the terminal put back, and comes back whole.
// The tool runs as a job of a shell with job control, as it does when a
// person starts it: on its own in a new session its process group would be
// orphaned, and the kernel discards the terminal's stop signals there.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/process.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/temporary_directory.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// The state letter of process `pid` ('T' once stopped), or 0 when gone.
char processState(pid_t pid) {
  const std::string stat = contents("/proc/" + std::to_string(pid) + "/stat");
  const auto afterName = stat.rfind(") ");
  return afterName == std::string::npos || afterName + 2 >= stat.size() ? '\0' : stat[afterName + 2];
}

// The first child of process `pid`, or 0 for none.
pid_t firstChild(pid_t pid) {
  std::istringstream children(contents("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  pid_t child = 0;
  children >> child;
  return child;
}

// Once the tool has drawn its screen again since byte `from` of what it
// wrote (taken when the stop was asked for): the screen the emulator shows
// may still be the one from before the stop, and keys typed then would
// reach a line that is not the tool's yet.
testing::AssertionResult waitForRedraw(PtySession& session, std::size_t from) {
  return session.waitFor(
      [from](const PtySession& t) { return t.transcript().find("CRC 16 calculs", from) != std::string::npos; },
      "the screen drawn again");
}

// The tool started as a job by a shell with job control that runs
// `script`: $0 is the tool, $1 the file for the line settings at the start
// ("stty -g > \"$1\"" first), $2 the file the script tells its findings in.
struct ShellJob {
  explicit ShellJob(const std::string& script)
      : session({.command = {"/bin/bash", "-c", script, toolExecutable(), before.string(), findings.string()}}) {}

  // "12" typed in the first field, then Ctrl-Z.
  testing::AssertionResult typeAndSuspend() {
    if (auto field = waitForField(session, 0); !field) return field;
    session.send("12");
    if (auto typed = session.waitForText(12, 1, " Numero automate ? 12"); !typed) return typed;
    suspendedAt = session.transcript().size();
    session.send("\x1a");
    return testing::AssertionSuccess();
  }
  // Once the file `name` has text.
  testing::AssertionResult waitForFile(const std::filesystem::path& name) {
    return session.waitFor([&](const PtySession&) { return !contents(name).empty(); }, "text in " + name.string());
  }

  const TemporaryDirectory folder{"crc16calc-suspend"};
  const std::filesystem::path before = folder.path() / "before";
  const std::filesystem::path findings = folder.path() / "findings";
  PtySession session;
  std::size_t suspendedAt = 0;
};

TEST(Suspend, CtrlZGivesTheShellItsTerminalBackAndFgRedrawsTheTool) {
  // The shell notes the line settings once the tool has stopped, then
  // resumes it in the foreground.
  ShellJob job("stty -g > \"$1\"; set -m; \"$0\"; stty -g > \"$2\"; fg");
  PtySession& s = job.session;
  ASSERT_TRUE(job.typeAndSuspend());
  ASSERT_TRUE(job.waitForFile(job.findings));
  EXPECT_EQ(contents(job.findings), contents(job.before)) << "the line settings while the tool was stopped";

  // Back in the foreground: the screen is drawn again, the field still
  // holds what was typed, and typing goes on.
  ASSERT_TRUE(waitForRedraw(s, job.suspendedAt));
  ASSERT_TRUE(s.waitForText(12, 1, " Numero automate ? 12"));
  ASSERT_TRUE(s.waitForText(4, 3, "\u2551  CRC 16 calculs   \u2551"));
  EXPECT_TRUE(s.altScreen());
  s.send("3\r");
  ASSERT_TRUE(waitForField(s, 1));
  s.send("3\r0\r10\r");
  ASSERT_TRUE(s.waitForRow(17, "numero automate            123"));

  s.send(kCtrlC);  // marks the break; the next key at the exit prompt ends
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send("x");
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

// Continued in the background (bg), the tool leaves the terminal to the
// shell and stops again as a read from there would (SIGTTIN, status 149 to
// wait), until fg brings it back whole.
TEST(Suspend, ContinuedInTheBackgroundItWaitsForTheForeground) {
  ShellJob job(
      "stty -g > \"$1\"; set -m; \"$0\"; bg %1 >/dev/null; wait %1; status=$?; stty -g > \"$2.tty\"; "
      "echo \"status $status\" > \"$2\"; fg >/dev/null");
  ASSERT_TRUE(job.typeAndSuspend());
  ASSERT_TRUE(job.waitForFile(job.findings));
  EXPECT_EQ(contents(job.findings), "status 149\n");
  EXPECT_EQ(contents(job.findings.string() + ".tty"), contents(job.before)) << "the line settings in the background";
  ASSERT_TRUE(waitForRedraw(job.session, job.suspendedAt));
  ASSERT_TRUE(job.session.waitForText(12, 1, " Numero automate ? 12"));
  EXPECT_TRUE(job.session.altScreen());
  job.session.send("3\r");
  EXPECT_TRUE(waitForField(job.session, 1));
}

// A stopped tool is ended by kill as any stopped job is: the shell sends
// the signal and SIGCONT, and the ending signal wins over the resume. The
// terminal was given back at the Ctrl-Z (or, when the kill came before the
// tool took its Ctrl-Z, at its end) and is then left as the shell has it:
// the tool does not draw again. USR1 ends it by its default action, through
// the way back a crash takes, which has nothing left to put back; the shell
// sends SIGCONT only after TERM and HUP, so the script sends it.
struct StoppedEnd {
  const char* name;
  const char* status;  // as the shell tells it
  const char* then;    // what the script does after the kill
};

void PrintTo(const StoppedEnd& end, std::ostream* os) { *os << end.name; }

class EndWhileStopped : public testing::TestWithParam<StoppedEnd> {};

TEST_P(EndWhileStopped, EndsTheToolWithoutTouchingTheTerminal) {
  // The job is the tool under a shell that outlives the signal to tell its
  // status (kill signals the whole job).
  const std::string tool = "trap \"\" TERM HUP; trap : USR1; \"$0\"; echo \"status $?\" > \"$1\"";
  ShellJob job(std::string("stty -g > \"$1\"; set -m; bash -c '") + tool + "' \"$0\" \"$2\"; kill -" + GetParam().name +
               " %1; " + GetParam().then +
               "wait %1; while kill -0 %1 2>/dev/null; do sleep 0.1; done; stty -g > \"$2.tty\"; exec sleep 30");
  ASSERT_TRUE(job.typeAndSuspend());
  ASSERT_TRUE(job.waitForFile(job.findings.string() + ".tty")) << job.session.describe();
  EXPECT_EQ(contents(job.findings), std::string("status ") + GetParam().status + "\n");
  EXPECT_EQ(contents(job.findings.string() + ".tty"), contents(job.before)) << "the line settings once it has ended";
  // The emulator may not have read the tool's last bytes yet when the file
  // appears.
  EXPECT_TRUE(job.session.waitFor([](const PtySession& t) { return !t.altScreen(); }, "the shell's screen"));
  EXPECT_EQ(job.session.transcript().find("CRC 16 calculs", job.suspendedAt), std::string::npos)
      << "drawn again after the stop";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndWhileStopped,
                         testing::Values(StoppedEnd{"TERM", "0", ""}, StoppedEnd{"HUP", "0", ""},
                                         StoppedEnd{"USR1", "138", "kill -CONT %1; "}),
                         [](const testing::TestParamInfo<StoppedEnd>& p) { return std::string(p.param.name); });

// Settings changed at the shell while the tool was stopped are the ones
// found when it continues, and the ones it gives back at its end. They are
// read in the tool's own job, as it leaves them: the shell puts its own
// back once a job it stopped has ended. The shell reports the job stopped
// once its wrapper is, so it waits for the tool itself to have stopped
// before it changes them, as a person at the prompt would be later.
TEST(Suspend, GivesBackTheLineSettingsFoundWhenItContinued) {
  const TemporaryDirectory folder("crc16calc-suspend");
  const std::filesystem::path changed = folder.path() / "changed";
  const std::filesystem::path after = folder.path() / "after";
  const std::string script =
      "set -m; sh -c 'trap : INT; \"$0\"; stty -g > \"$1\"' \"$0\" \"$2\"; "
      "w=$(jobs -p %1); read -r t rest < /proc/$w/task/$w/children; "
      "until grep -q '^State:[[:space:]]*T' /proc/$t/status; do sleep 0.01; done; "
      "stty erase ^X; stty -g > \"$1\"; fg";
  PtySession s({.command = {"/bin/bash", "-c", script, toolExecutable(), changed.string(), after.string()}});
  ASSERT_TRUE(waitForField(s, 0));
  const std::size_t suspendedAt = s.transcript().size();
  s.send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(
      s.waitFor([&](const PtySession&) { return !contents(changed).empty(); }, "the shell to change the settings"));
  ASSERT_TRUE(waitForRedraw(s, suspendedAt));
  ASSERT_TRUE(s.waitForText(4, 3, "\u2551  CRC 16 calculs   \u2551"));
  s.send(kCtrlC);  // in a field: ends at once
  ASSERT_TRUE(s.waitFor([&](const PtySession&) { return !contents(after).empty(); }, "the tool to end"));
  EXPECT_EQ(contents(after), contents(changed)) << "the line settings the tool gave back";
}

// The shell that runs a job of several processes takes the terminal back
// once one of them stops. Here the wrapper is stopped first and the tool
// only then gets its Ctrl-Z: it gives the terminal back from the background
// (a write or a setting from there would otherwise stop it halfway), stops,
// and the fg that follows brings it back whole.
TEST(Suspend, GivesTheTerminalBackOnceTheShellHasTakenIt) {
  const TemporaryDirectory folder("crc16calc-suspend");
  const std::filesystem::path wrapper = folder.path() / "wrapper";
  const std::filesystem::path go = folder.path() / "go";
  const std::filesystem::path before = folder.path() / "before";
  const std::filesystem::path after = folder.path() / "after";
  const std::string script =
      "stty tostop; stty -g > \"$3\"; set -m; sh -c 'echo $$ > \"$1\"; trap : INT; \"$0\"; stty -g > \"$2\"' \"$0\" "
      "\"$1\" \"$4\"; "
      "echo taken; while [ ! -e \"$2\" ]; do sleep 0.05; done; fg";
  PtySession s({.command = {"/bin/bash", "-c", script, toolExecutable(), wrapper.string(), go.string(), before.string(),
                            after.string()}});
  ASSERT_TRUE(waitForField(s, 0));
  const pid_t shell = std::stoi(contents(wrapper));
  const pid_t tool = firstChild(shell);
  ASSERT_GT(tool, 0);

  ASSERT_EQ(kill(shell, SIGSTOP), 0);
  ASSERT_TRUE(
      s.waitFor([](const PtySession& t) { return t.screenContains("taken"); }, "the shell to take the terminal"));
  ASSERT_EQ(kill(tool, SIGTSTP), 0);
  ASSERT_TRUE(s.waitFor([&](const PtySession& t) { return !t.altScreen() && processState(tool) == 'T'; },
                        "the tool to give the terminal back and stop"));

  std::ofstream{go} << "go\n";
  ASSERT_TRUE(s.waitForText(4, 3, "\u2551  CRC 16 calculs   \u2551"));
  EXPECT_TRUE(s.altScreen());
  s.send(kCtrlC);  // in a field: ends at once
  ASSERT_TRUE(s.waitFor([&](const PtySession&) { return !contents(after).empty(); }, "the tool to end"));
  EXPECT_EQ(contents(after), contents(before)) << "the line settings the tool gave back";
}

}  // namespace
}  // namespace e2e
