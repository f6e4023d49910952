// The key taken at the exit prompt: only S ends the tool.
#include <gtest/gtest.h>

#include <string>

#include "e2e/case_name.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

struct RestartKey {
  const char* name;
  std::string_view bytes;
};

class ExitPromptKey : public testing::TestWithParam<RestartKey> {};

TEST_P(ExitPromptKey, StartsANewCycleThatUpperCaseSEnds) {
  PtySession s;
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send(GetParam().bytes);

  // After the pauses the first field is asked again; the rest of the
  // screen stays as the first cycle left it.
  ASSERT_TRUE(waitForField(s, 0));
  EXPECT_EQ(s.status(), ExitStatus::running());
  EXPECT_EQ(s.rowText(17), "numero automate            1");
  EXPECT_EQ(s.rowText(kExitPromptRow), kExitPrompt);

  ASSERT_TRUE(typeFields(s, {"2", "3", "0", "10"}));
  ASSERT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50686  C5FE"));
  EXPECT_EQ(s.rowText(17), "numero automate            2");
  s.send("S");
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

INSTANTIATE_TEST_SUITE_P(Keys, ExitPromptKey,
                         testing::Values(RestartKey{"AltS", kAltS}, RestartKey{"F1", kF1}, RestartKey{"LoneEsc", kEsc}),
                         CaseName{});

}  // namespace
}  // namespace e2e
