// What the drawing costs the terminal: each update of the screen leaves in
// one write, with the fewest bytes the description allows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

#ifdef CRC16CALC_SANITIZED
// The sanitizers' runtime probes memory with write calls of its own, so
// only a plain build's writes are all the drawing's.
constexpr bool kWritesAreTheDrawings = false;
#else
constexpr bool kWritesAreTheDrawings = true;
#endif

// The write calls the tool has made so far.
long writeCalls(const PtySession& s) {
  std::ifstream io("/proc/" + std::to_string(s.pid()) + "/io");
  std::string name;
  long value = 0;
  while (io >> name >> value) {
    if (name == "syscw:") return value;
  }
  ADD_FAILURE() << "no syscw in /proc/" << s.pid() << "/io";
  return -1;
}

TEST(DrawingCost, EachUpdateIsOneWriteOfFewBytes) {
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.pumpFor(Duration{100});
  EXPECT_LE(s.transcript().size(), 420U) << "the first complete screen";
  if (kWritesAreTheDrawings) {
    EXPECT_EQ(writeCalls(s), 1) << "the first complete screen";
  }

  struct Step {
    const char* what;
    std::string keys;
    std::string shown;  // row 12 once the update is out
    std::size_t most;   // bytes
  };
  const Step steps[] = {
      {"an echoed digit", "1", " Numero automate ? 1", 1},
      {"Backspace", std::string(kDel), " Numero automate ?", 3},
      {"twelve characters", "123456789012", " Numero automate ? 123456789012", 12},
      {"Esc over twelve characters", std::string(kEsc), " Numero automate ?", 12},
  };
  for (const Step& step : steps) {
    const std::size_t bytesBefore = s.transcript().size();
    const long writesBefore = writeCalls(s);
    s.send(step.keys);
    ASSERT_TRUE(s.waitForRow(12, step.shown)) << step.what;
    s.pumpFor(Duration{100});
    EXPECT_LE(s.transcript().size() - bytesBefore, step.most) << step.what;
    // Twelve typed characters may reach the tool in more than one read.
    if (kWritesAreTheDrawings && step.keys.size() == 1) {
      EXPECT_EQ(writeCalls(s) - writesBefore, 1) << step.what;
    }
  }

  // A whole cycle, from the first field to the next cycle's first field.
  const std::size_t cycleStart = s.transcript().size();
  ASSERT_TRUE(typeFields(s, {"1", "3", "0", "10"}));
  ASSERT_TRUE(waitForExitPrompt(s));
  s.send("x");
  ASSERT_TRUE(waitForField(s, 0));
  s.pumpFor(Duration{100});
  EXPECT_LE(s.transcript().size() - cycleStart, 800U) << "a whole cycle";
  s.send(kCtrlC);
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace e2e
