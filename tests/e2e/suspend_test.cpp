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

// Settings changed at the shell while the tool was stopped are the ones
// found when it continues, and the ones it gives back at its end. They are
// read in the tool's own job, as it leaves them: the shell puts its own
// back once a job it stopped has ended.
TEST(Suspend, GivesBackTheLineSettingsFoundWhenItContinued) {
  const TemporaryDirectory folder("crc16calc-suspend");
  const std::filesystem::path changed = folder.path() / "changed";
  const std::filesystem::path after = folder.path() / "after";
  const std::string script =
      "set -m; sh -c 'trap : INT; \"$0\"; stty -g > \"$1\"' \"$0\" \"$2\"; stty erase ^X; stty -g > \"$1\"; fg";
  PtySession s({.command = {"/bin/bash", "-c", script, toolExecutable(), changed.string(), after.string()}});
  ASSERT_TRUE(waitForField(s, 0));
  s.send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(
      s.waitFor([&](const PtySession&) { return !contents(changed).empty(); }, "the shell to change the settings"));
  ASSERT_TRUE(s.waitForText(4, 3, "\u2551  CRC 16 calculs   \u2551"));
  s.send(kCtrlC);  // in a field: ends at once
  ASSERT_TRUE(s.waitFor([&](const PtySession&) { return !contents(after).empty(); }, "the tool to end"));
  EXPECT_EQ(contents(after), contents(changed)) << "the line settings the tool gave back";
}

}  // namespace
}  // namespace e2e
