// The terminal session on a pseudo-terminal: what reaches the terminal
// between begin() and end(), and its line settings afterwards.
#include "terminal/terminal_session.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/pty_process.hpp"

namespace terminal {
namespace {

// All the terminal has been sent so far: a mark written after it on the
// same line comes after it, so the bytes are all there once the mark is
// (the poll's bound is a guard against a hang, not a measure).
std::string sentTo(const testsupport::PtyPair& pty) {
  constexpr char kMark = '|';
  if (write(pty.terminal(), &kMark, 1) != 1) return "(the mark could not be written)";
  std::string out;
  pollfd p{pty.master(), POLLIN, 0};
  while ((out.empty() || out.back() != kMark) && poll(&p, 1, 10'000) > 0) out += testsupport::unreadInput(pty.master());
  if (out.empty() || out.back() != kMark) return out + "(no mark)";
  out.pop_back();
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> drawn;  // sent between begin() and end()
  std::string reaches;             // all that reaches the terminal
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Session : public testing::TestWithParam<Case> {};

// The closing bytes undo the opening ones: a session that drew nothing
// sent no opening, and its end sends nothing either (leaving a screen
// never entered would move the shell's cursor and clear its bottom row).
TEST_P(Session, ClosesOnlyWhatItOpened) {
  const Case& c = GetParam();
  const testsupport::PtyPair pty{25, 80, false};
  termios before{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &before), 0);
  {
    TerminalSession session(pty.terminal(), pty.terminal());
    session.setOpening("<open>");
    session.setClosing("<close>");
    session.begin();
    for (const std::string& bytes : c.drawn) session.send(bytes);
    session.end();
    EXPECT_EQ(sentTo(pty), c.reaches);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.terminal(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

INSTANTIATE_TEST_SUITE_P(Draws, Session,
                         testing::Values(Case{"Nothing", {}, ""}, Case{"Once", {"A"}, "<open>A<close>"},
                                         Case{"Twice", {"A", "B"}, "<open>AB<close>"}),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Continued after a stop it did not see coming: settings someone else set
// meanwhile are the ones the end gives back; its own raw ones, still in
// place when nobody else had the terminal, are not.
TEST(SessionContinued, GivesBackTheSettingsSetWhileItWasStopped) {
  for (const bool changedMeanwhile : {false, true}) {
    SCOPED_TRACE(changedMeanwhile ? "changed meanwhile" : "left as the tool set it");
    const testsupport::PtyPair pty{25, 80, false};
    termios before{};
    ASSERT_EQ(tcgetattr(pty.terminal(), &before), 0);
    termios changed = before;
    changed.c_cc[VERASE] = 0x18;  // as `stty erase ^X` sets it
    {
      TerminalSession session(pty.terminal(), pty.terminal());
      session.begin();
      session.send("A");
      if (changedMeanwhile) {
        ASSERT_EQ(tcsetattr(pty.terminal(), TCSANOW, &changed), 0);
      }
      session.continued();
      session.end();
    }
    termios after{};
    ASSERT_EQ(tcgetattr(pty.terminal(), &after), 0);
    const termios& wanted = changedMeanwhile ? changed : before;
    EXPECT_EQ(after.c_lflag, wanted.c_lflag);
    EXPECT_EQ(after.c_iflag, wanted.c_iflag);
    EXPECT_EQ(std::memcmp(after.c_cc, wanted.c_cc, sizeof after.c_cc), 0);
  }
}

}  // namespace
}  // namespace terminal
