// The ways the tool ends other than S: Ctrl-C and a run-time stop (the
// signals are signals_and_keys_test's).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

TEST(Ending, CtrlCDuringAFieldEndsAtOnceAndRestoresTheTerminal) {
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.send("12");
  ASSERT_TRUE(s.waitForText(12, 20, "12"));
  s.send(kCtrlC);  // the line discipline turns it into SIGINT
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

struct StopCase {
  const char* name;
  std::vector<std::string> fields;  // typed in order, each ended by Enter
  const char* report;
};

class RunTimeStop : public testing::TestWithParam<StopCase> {};

TEST_P(RunTimeStop, EndsWithStatusSixAndTheReportBelowTheRestoredScreen) {
  PtySession s;
  const StopCase& c = GetParam();
  for (std::size_t i = 0; i < c.fields.size(); ++i) {
    ASSERT_TRUE(typeField(s, static_cast<int>(i), c.fields[i]));
  }
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(6));
  // The report is on the screen the terminal shows once the tool has left
  // its alternate screen, so it stays readable.
  EXPECT_TRUE(terminalRestored(s));
  EXPECT_TRUE(s.screenContains(c.report)) << s.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Stops, RunTimeStop,
    testing::Values(StopCase{"SlaveNumberTooLarge", {"40000"}, "Erreur 6  au cpt-pgm : 309"},
                    StopCase{"FunctionCodeRoundsOutOfRange", {"1", "32767.5"}, "Erreur 6  au cpt-pgm : 402"},
                    StopCase{"AddressTooSmall", {"1", "3", "-40000"}, "Erreur 6  au cpt-pgm : 498"},
                    StopCase{"WordCountTooLarge", {"1", "3", "0", "1E5"}, "Erreur 6  au cpt-pgm : 644"},
                    StopCase{"CrcAbove65535", {"-32701", "469", "21845", "21761"}, "Erreur 6  au cpt-pgm : 865"}),
    CaseName{});

}  // namespace
}  // namespace e2e
