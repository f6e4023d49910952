// The tool's whole screen, as a terminal shows it, through one cycle.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

// The tool's colours must come out the same whether the terminal has 256
// colours or only 8 (where the light ones are shown bold).
class ExampleCycle : public testing::TestWithParam<const char*> {};

TEST_P(ExampleCycle, ShowsEveryPartOfTheScreenAndEndsCleanlyOnS) {
  PtySession s({.term = GetParam()});
  ASSERT_TRUE(waitForStartScreen(s));
  EXPECT_TRUE(s.altScreen());

  EXPECT_EQ(s.rowText(1), "");
  EXPECT_EQ(s.rowText(2), "");
  EXPECT_EQ(s.cell(3, 3).consoleForeground(), kLightRed);
  EXPECT_EQ(s.cell(4, 6).consoleForeground(), kLightRed);
  EXPECT_EQ(s.cell(6, 1).consoleForeground(), kGreen);
  EXPECT_EQ(s.cell(6, 2).consoleForeground(), kGreen);  // the é
  EXPECT_EQ(s.cell(9, 44).consoleForeground(), kGreen);

  // Keys reach the tool one by one and the line does not echo them.
  ASSERT_TRUE(waitForField(s, 0));
  EXPECT_EQ(s.termiosNow().lflag & (ICANON | ECHO), 0u);

  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50637  C5CD"));
  EXPECT_EQ(s.rowText(12), " Numero automate ? 1");
  EXPECT_EQ(s.rowText(13), " Fonction Modbus <3=lecture mot> ? 3");
  EXPECT_EQ(s.rowText(14), " Adresse (decimal) ? 0");
  EXPECT_EQ(s.rowText(15), " Nb de data ? 10");
  EXPECT_EQ(s.cell(12, 2).consoleForeground(), kLightGreen);
  EXPECT_EQ(s.cell(15, 15).consoleForeground(), kLightGreen);  // the echo
  EXPECT_EQ(s.rowText(16), "CRC16 PFpf calcul pour :");
  EXPECT_EQ(s.rowText(17), "numero automate            1");
  EXPECT_EQ(s.rowText(18), "Fonction <3)=lecture de mot     3");
  EXPECT_EQ(s.rowText(19), "Adress 1 er mot       Msb= 0  Lsb= 0");
  EXPECT_EQ(s.rowText(20), "Nombre de Mots à lire Msb= 0  Lsb= 10");
  EXPECT_EQ(s.cell(16, 1).consoleForeground(), kLightCyan);
  EXPECT_EQ(s.cell(20, 37).consoleForeground(), kLightCyan);
  EXPECT_EQ(s.cell(kCrcRow, 1).consoleForeground(), kLightCyan);
  EXPECT_EQ(s.cell(kCrcRow, 18).consoleForeground(), kLightCyan);
  EXPECT_EQ(s.cell(kCrcRow, 1).consoleBackground(), kBlack);
  EXPECT_EQ(s.rowText(22), "");
  EXPECT_EQ(s.rowText(24), "");

  ASSERT_TRUE(waitForExitPrompt(s));
  EXPECT_EQ(s.cell(kExitPromptRow, 2).consoleForeground(), kCyan);
  EXPECT_EQ(s.cell(kExitPromptRow, 14).consoleForeground(), kCyan);
  EXPECT_EQ(s.cell(kExitPromptRow, 15).consoleForeground(), kRed);
  EXPECT_EQ(s.cell(kExitPromptRow, 16).consoleForeground(), kGreen);
  EXPECT_EQ(s.cell(kExitPromptRow, 21).consoleForeground(), kGreen);

  s.send("s");
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ExampleCycle, testing::Values("xterm-256color", "xterm"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           std::erase(name, '-');
                           return name;
                         });

TEST(Screen, IsDrawnAtTheTopLeftOfALargerTerminal) {
  PtySession s({.rows = 40, .cols = 100});
  ASSERT_TRUE(waitForStartScreen(s));
  ASSERT_TRUE(waitForField(s, 0));
  for (int row = 1; row <= 40; ++row) {
    EXPECT_EQ(s.text(row, 81, 20), std::string(20, ' ')) << "row " << row << "\n" << s.describe();
    if (row > 25) {
      EXPECT_EQ(s.rowText(row), "") << "row " << row << "\n" << s.describe();
    }
  }
}

}  // namespace
}  // namespace e2e
