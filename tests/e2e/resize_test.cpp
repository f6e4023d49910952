// A terminal too small for the 80 x 25 console, and one that grows back.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

// A notice naming the size needed, and nothing of the console's screen.
testing::AssertionResult waitForSizeNotice(PtySession& s) {
  return s.waitFor(
      [](const PtySession& t) {
        return t.screenContains("80") && t.screenContains("25") && !t.screenContains("CRC 16 calculs") &&
               !t.screenContains("Numero automate") && !t.screenContains("Références");
      },
      "a notice naming 80 x 25 in place of the console's screen");
}

struct Size {
  int rows;
  int cols;
};

void PrintTo(const Size& size, std::ostream* os) { *os << size.cols << "x" << size.rows; }

class TooSmall : public testing::TestWithParam<Size> {};

TEST_P(TooSmall, ShowsANoticeAndTheScreenComesBackWithTheKeysTypedMeanwhile) {
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.resize(GetParam().rows, GetParam().cols);
  ASSERT_TRUE(waitForSizeNotice(s));

  s.send("5");
  s.pumpFor(Duration{200});
  s.resize(25, 80);
  ASSERT_TRUE(waitForStartScreen(s));
  ASSERT_TRUE(s.waitFor(
      [](const PtySession& t) {
        Cursor c = t.cursor();
        return t.rowText(12) == " Numero automate ? 5" && c.visible && c.row == 12 && c.col == 21;
      },
      "field 1 showing the 5 typed meanwhile, the cursor visible after it"));

  s.send(kEnter);
  ASSERT_TRUE(typeField(s, 1, "3"));
  ASSERT_TRUE(typeField(s, 2, "0"));
  ASSERT_TRUE(typeField(s, 3, "10"));
  EXPECT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50249  C449"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall, testing::Values(Size{20, 70}, Size{25, 79}, Size{24, 80}),
                         [](const testing::TestParamInfo<Size>& p) {
                           return std::to_string(p.param.cols) + "x" + std::to_string(p.param.rows);
                         });

TEST(Resize, StartingTooSmallShowsTheNoticeThenTheScreenOnceLargeEnough) {
  PtySession s({.rows = 20, .cols = 70});
  ASSERT_TRUE(waitForSizeNotice(s));
  s.resize(25, 80);
  ASSERT_TRUE(waitForStartScreen(s));
  EXPECT_TRUE(waitForField(s, 0));
}

}  // namespace
}  // namespace e2e
