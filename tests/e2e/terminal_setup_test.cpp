// Terminals the tool must still drive: an unknown or unset TERM, a terminal
// that cannot place its cursor, a size claimed by LINES and COLUMNS, and a
// terminal too slow to take the screen at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <string>

#include "e2e/case_name.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

struct Setup {
  const char* name;
  EnvChanges env;
  const char* notice;  // what standard error says once the tool has ended
};

class FallbackDescription : public testing::TestWithParam<Setup> {};

// Drawn with the ANSI description: the screen, its colours, a whole cycle,
// and the reason given on the shell's screen at the end. SIGTERM ends it at
// the exit prompt without waiting out its pauses.
TEST_P(FallbackDescription, DrawsTheScreenAndSaysWhichDescriptionItUsed) {
  PtySession s({.term = "crc16calc-no-such-terminal", .env = GetParam().env});
  ASSERT_TRUE(waitForStartScreen(s));
  EXPECT_EQ(s.cell(3, 3).consoleForeground(), kLightRed);
  EXPECT_EQ(s.cell(6, 1).consoleForeground(), kGreen);
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50637  C5CD"));
  ASSERT_TRUE(s.waitForRow(kExitPromptRow, kExitPrompt));
  s.signal(SIGTERM);
  ASSERT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(s.screenContains(GetParam().notice)) << s.describe();
  EXPECT_TRUE(s.screenContains("\u00ab ansi \u00bb")) << s.describe();
  EXPECT_TRUE(s.screenContains("crc16calc: ")) << "the notice starts as every message does: " << s.describe();
  EXPECT_TRUE(terminalRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Term, FallbackDescription,
                         testing::Values(Setup{"Unknown", {}, "crc16calc-no-such-terminal \u00bb inconnu"},
                                         Setup{"Unset", {{"TERM", std::nullopt}}, "TERM n'est pas d\u00e9fini"}),
                         CaseName{});

// A dumb terminal: the rows are written as lines, and a typed key shows at
// once on the row being typed on.
TEST(DumbTerminal, ShowsWhatIsTypedAndTheResult) {
  PtySession s({.term = "dumb"});
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains(" Numero automate ?"); }, "field 1"));
  s.send("12");
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains(" Numero automate ? 12"); }, "12 echoed"));
  s.send(kDel);
  ASSERT_TRUE(s.waitFor(
      [](const PtySession& p) {
        for (int row = 1; row <= p.rows(); ++row) {
          if (p.rowText(row) == " Numero automate ? 1") return true;
        }
        return false;
      },
      "the 2 erased"));
  s.send("\r3\r0\r10\r");
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains("CRC16  =  50637  C5CD"); }, "the CRC"));
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains(kExitPrompt); }, "the exit prompt"));
  s.send("s");
  ASSERT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(s.screenContains("dumb")) << s.describe();
  EXPECT_TRUE(terminalRestored(s));
}

// Ended in the middle of a field, by a request or by a signal that ends
// the process, the dumb terminal's line being typed on is ended too: the
// shell's prompt starts on a line of its own.
struct LineEnd {
  const char* name;
  int sig;
  ExitStatus status;
};

void PrintTo(const LineEnd& c, std::ostream* os) { *os << c.name; }

class DumbTerminalEnd : public testing::TestWithParam<LineEnd> {};

TEST_P(DumbTerminalEnd, EndsTheLineBeingTypedOn) {
  PtySession s({.term = "dumb"});
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains(" Numero automate ?"); }, "field 1"));
  s.send("12");
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.screenContains(" Numero automate ? 12"); }, "12 echoed"));
  const int typedOn = s.cursor().row;
  s.signal(GetParam().sig);
  ASSERT_EQ(s.waitExit(), GetParam().status);
  EXPECT_EQ(s.rowText(typedOn), " Numero automate ? 12") << s.describe();
  EXPECT_EQ(s.cursor().col, 1) << s.describe();
  EXPECT_GT(s.cursor().row, typedOn) << s.describe();
  EXPECT_TRUE(terminalRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Endings, DumbTerminalEnd,
                         testing::Values(LineEnd{"Term", SIGTERM, ExitStatus::exited(0)},
                                         LineEnd{"Usr1", SIGUSR1, ExitStatus::signalled(SIGUSR1)}),
                         CaseName{});

std::optional<long> peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

// The size is the terminal's own, whatever the environment claims.
TEST(ClaimedSize, LinesAndColumnsAreIgnored) {
  PtySession s({.env = {{"LINES", "99999"}, {"COLUMNS", "99999"}}});
  ASSERT_TRUE(waitForStartScreen(s));
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50637  C5CD"));
  ASSERT_TRUE(waitForExitPrompt(s));
  const std::optional<long> peak = peakResidentKiB(s.pid());
  ASSERT_TRUE(peak.has_value());
  EXPECT_LT(*peak, 64L * 1024) << "KiB";
  s.signal(SIGTERM);  // ends at once, where S would wait out the pauses
  ASSERT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

// While the terminal takes nothing, the tool reads on: 80 KB of keys, far
// more than the line holds, all reach the field, and the screen comes out
// whole once the terminal takes output again.
TEST(SlowTerminal, KeysTypedWhileOutputIsStoppedAreNotLost) {
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.stopOutput(true);
  std::string keys = "1";
  for (int i = 0; i < 40000; ++i) keys += "5\x7f";
  keys += "\r3\r0\r10\r";
  s.send(keys);
  s.stopOutput(false);
  ASSERT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50637  C5CD"));
  EXPECT_EQ(s.rowText(12), " Numero automate ? 1");
  EXPECT_EQ(s.rowText(17), "numero automate            1");
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send("s");
  ASSERT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

}  // namespace
}  // namespace e2e
