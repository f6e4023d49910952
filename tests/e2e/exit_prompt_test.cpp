// The key taken at the exit prompt: only S ends the tool. Which choice each
// key gives (S and s, Alt-S, F1, an arrow, ESC, Enter, an accented letter) is
// the calculator's tests', and the bytes of each key the decoder's; here a
// lone ESC, which the terminal's input holds back a while in case more
// follows, starts a new cycle on a real terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

TEST(ExitPromptKey, ALoneEscStartsANewCycle) {
  PtySession s;
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send(kEsc);

  // After the pauses the first field is asked again; the rest of the
  // screen stays as the first cycle left it.
  ASSERT_TRUE(waitForField(s, 0));
  EXPECT_EQ(s.status(), ExitStatus::running());
  EXPECT_EQ(s.rowText(17), "numero automate            1");
  EXPECT_EQ(s.rowText(kExitPromptRow), kExitPrompt);

  ASSERT_TRUE(typeFields(s, {"2", "3", "0", "10"}));
  ASSERT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50686  C5FE"));
  EXPECT_EQ(s.rowText(17), "numero automate            2");
  s.signal(SIGTERM);  // ends at once, where a key would wait out the pauses
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

}  // namespace
}  // namespace e2e
