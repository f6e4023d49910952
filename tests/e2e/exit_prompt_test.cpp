// The key taken at the exit prompt: only S ends the tool. Which choice each
// key gives (S and s, Alt-S, F1, an arrow, ESC, Enter, an accented letter) is
// the calculator's tests', and the bytes of each key the decoder's; here a
// lone ESC, which the terminal's input holds back a while in case more
// follows, starts a new cycle on a real terminal, and what is no key at all
// is not taken for one.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/case_name.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them
using namespace std::string_literals;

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

// Bytes that name no key, as a terminal or a paste brings them to the
// prompt, once during its first pause (while the tool does not read) and
// once while it waits for its key. Taken for a key, the first of their
// bytes would start a new cycle and the S after them would be typed into
// its first field; dropped, the S ends the tool and what follows the S is
// left for the shell.
struct NoKeyCase {
  const char* name;
  std::string bytes;
};

class NoKeyAtTheExitPrompt : public testing::TestWithParam<NoKeyCase> {};

TEST_P(NoKeyAtTheExitPrompt, IsDroppedAndTheSThatFollowsEndsTheTool) {
  const NoKeyCase& c = GetParam();
  PtySession s;
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send(c.bytes);
  s.pumpFor(Duration(1300));  // past the 1-second pause: the prompt now reads
  s.send(c.bytes);
  s.pumpFor(Duration(300));
  EXPECT_EQ(s.status(), ExitStatus::running());
  EXPECT_EQ(s.rowText(kExitPromptRow), kExitPrompt);
  s.send("s echo");
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0)) << s.describe();
  EXPECT_TRUE(terminalRestored(s));
  EXPECT_EQ(s.unreadInput(), " echo");
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoKeyAtTheExitPrompt,
                         testing::Values(
                             // Answers to questions the tool never asks: device attributes, a
                             // cursor position, focus and mouse reports.
                             NoKeyCase{"Reports", "\x1b[?64;1;2;6;22c\x1b[12;40R\x1b[I\x1b[<0;10;5M\x1b[<0;10;5m"},
                             // A colour answer ended by ST and a clipboard answer longer than any
                             // read, ended by BEL.
                             NoKeyCase{"ControlStrings",
                                       "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b]52;c;" + std::string(3000, 'A') + "\x07"},
                             // The brackets of a paste of nothing.
                             NoKeyCase{"EmptyBracketedPaste", "\x1b[200~\x1b[201~"},
                             // Bytes that begin no character, C1 controls raw and in UTF-8, a NUL.
                             NoKeyCase{"BrokenBytesAndC1", "\xff\xfe\x80\x9b\xc2\x9b\xc2\x90"s + "\0"s}),
                         CaseName{});

}  // namespace
}  // namespace e2e
