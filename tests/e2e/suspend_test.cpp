// Ctrl-Z: the tool stops with the terminal put back, and comes back whole.
// The tool runs as a job of a shell with job control, as it does when a
// person starts it: on its own in a new session its process group would be
// orphaned, and the kernel discards the terminal's stop signals there.
#include <gtest/gtest.h>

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

TEST(Suspend, CtrlZGivesTheShellItsTerminalBackAndFgRedrawsTheTool) {
  const TemporaryDirectory folder("crc16calc-suspend");
  const std::filesystem::path& dir = folder.path();
  const std::filesystem::path before = dir / "before";
  const std::filesystem::path stopped = dir / "stopped";
  // The shell notes the line settings before the tool starts and once it
  // has stopped, then resumes it in the foreground.
  const std::string script = "stty -g > \"$1\"; set -m; \"$0\"; stty -g > \"$2\"; fg";
  PtySession s({.command = {"/bin/bash", "-c", script, toolExecutable(), before.string(), stopped.string()}});
  ASSERT_TRUE(waitForField(s, 0));
  s.send("12");
  ASSERT_TRUE(s.waitForText(12, 1, " Numero automate ? 12"));

  s.send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(
      s.waitFor([&](const PtySession&) { return !contents(stopped).empty(); }, "the shell to see the tool stopped"));
  EXPECT_EQ(contents(stopped), contents(before)) << "the line settings while the tool was stopped";

  // Back in the foreground: the screen is drawn again, the field still
  // holds what was typed, and typing goes on.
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
  const TemporaryDirectory folder("crc16calc-suspend");
  const std::filesystem::path& dir = folder.path();
  const std::filesystem::path before = dir / "before";
  const std::filesystem::path background = dir / "background";
  const std::string script = "stty -g > \"$1\"; set -m; \"$0\"; bg %1 >/dev/null; wait %1; echo \"status $?\" > \"$2\"; "
                             "stty -g > \"$2.tty\"; fg >/dev/null";
  PtySession s({.command = {"/bin/bash", "-c", script, toolExecutable(), before.string(), background.string()}});
  ASSERT_TRUE(waitForField(s, 0));
  s.send("12");
  ASSERT_TRUE(s.waitForText(12, 1, " Numero automate ? 12"));
  s.send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(s.waitFor([&](const PtySession&) { return !contents(background.string() + ".tty").empty(); },
                        "the shell to see the tool stop again"));
  EXPECT_EQ(contents(background), "status 149\n");
  EXPECT_EQ(contents(background.string() + ".tty"), contents(before)) << "the line settings in the background";
  ASSERT_TRUE(s.waitForText(12, 1, " Numero automate ? 12"));
  EXPECT_TRUE(s.altScreen());
  s.send("3\r");
  EXPECT_TRUE(waitForField(s, 1));
}

// A stopped tool is ended by kill as any stopped job is: the shell sends
// the signal and SIGCONT, the ending signal wins over the resume, and the
// tool, in the background, leaves the terminal as the shell has it.
class EndWhileStopped : public testing::TestWithParam<const char*> {};

TEST_P(EndWhileStopped, EndsTheToolWithoutTouchingTheTerminal) {
  const TemporaryDirectory folder("crc16calc-suspend");
  const std::filesystem::path& dir = folder.path();
  const std::filesystem::path before = dir / "before";
  const std::filesystem::path ended = dir / "ended";
  // The job is the tool under a shell that outlives the signal to tell
  // its status (kill signals the whole job).
  const std::string job = "trap \"\" TERM HUP; \"$0\"; echo \"status $?\" > \"$1\"";
  const std::string script = std::string("stty -g > \"$1\"; set -m; bash -c '") + job + "' \"$0\" \"$2\"; kill -" +
                             GetParam() + " %1; wait %1; while kill -0 %1 2>/dev/null; do sleep 0.1; done; stty -g > \"$2.tty\"; exec sleep 30";
  PtySession s({.command = {"/bin/bash", "-c", script, toolExecutable(), before.string(), ended.string()}});
  ASSERT_TRUE(waitForField(s, 0));
  s.send("12");
  ASSERT_TRUE(s.waitForText(12, 1, " Numero automate ? 12"));
  s.send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(s.waitFor([&](const PtySession&) { return !contents(ended.string() + ".tty").empty(); },
                        "the shell to see the tool end"))
      << s.describe();
  EXPECT_EQ(contents(ended), "status 0\n");
  EXPECT_EQ(contents(ended.string() + ".tty"), contents(before)) << "the line settings once it has ended";
  EXPECT_FALSE(s.altScreen());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndWhileStopped, testing::Values("TERM", "HUP"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
}  // namespace e2e
