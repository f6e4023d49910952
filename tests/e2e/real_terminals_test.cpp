// The tool inside real tmux and real GNU screen, with TERM as the
// multiplexer sets it and as xterm-256color (which many users export in
// their shell's start-up), read back as the multiplexer holds its window:
// the start screen and a whole cycle, resizes, and Ctrl-Z with fg under an
// interactive shell. Each screen is held against the references the
// terminal emulator's tests keep, row for row; a multiplexer renders only
// what it understands, so a string it does not carry out shows here.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/multiplexer.hpp"
#include "e2e/process.hpp"
#include "e2e/reference_screens.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

struct RealTerminal {
  const char* name;
  MultiplexerKind kind;
  const char* windowTerm;  // the multiplexer's own setting; empty: its default
  const char* exported;    // TERM set inside before the tool starts; nullptr: none
  const char* seen;        // the TERM the tool runs with
};

const RealTerminal kRealTerminals[] = {
    {"TmuxAsScreen", MultiplexerKind::Tmux, "screen", nullptr, "screen"},
    {"TmuxAsTmux256", MultiplexerKind::Tmux, "tmux-256color", nullptr, "tmux-256color"},
    {"TmuxAsXterm256", MultiplexerKind::Tmux, "tmux-256color", "xterm-256color", "xterm-256color"},
    // screen's default: "screen" and its own terminal's type, where the
    // terminfo database has that description (it then takes it for "screen").
    {"ScreenAsItsDefault", MultiplexerKind::Screen, "", nullptr, "screen.xterm-256color"},
    {"ScreenAsScreen256", MultiplexerKind::Screen, "screen-256color", nullptr, "screen-256color"},
    {"ScreenAsXterm256", MultiplexerKind::Screen, "screen-256color", "xterm-256color", "xterm-256color"},
};

// The references of a UTF-8 terminal: the glyphs are the same whatever its
// colours.
constexpr const char* kReferences = "Xterm256";

// The window's command: a shell that sets TERM as the case wants, says
// which it is, and runs `script` with $0 the tool.
std::vector<std::string> inWindow(const RealTerminal& t, const std::string& script) {
  const std::string setTerm = t.exported != nullptr ? "TERM=" + std::string(t.exported) + "; export TERM; " : "";
  return {"/bin/sh", "-c", setTerm + "echo \"TERM is $TERM\"; " + script, toolExecutable()};
}

// The tool run once; the shell stays after it (Ctrl-C reaches it too, and
// must not end it) and shows how it ended.
std::vector<std::string> toolInWindow(const RealTerminal& t) {
  return inWindow(t, "trap : INT; \"$0\"; echo \"ended with status $?\"; exec cat");
}

// The window holds the checkpoint's rows, and its cursor where the
// checkpoint has it.
testing::AssertionResult showsReference(Multiplexer& m, const std::string& scenario, const std::string& checkpoint) {
  const std::optional<ReferenceScreen> reference =
      referenceScreen(std::string(kReferences) + "." + scenario, checkpoint);
  if (!reference) return testing::AssertionFailure() << "no reference " << scenario << " \"" << checkpoint << "\"";
  if (auto shown = m.waitForScreen(reference->rows, checkpoint); !shown) return shown;
  // The cursor follows the rows: screen moves it on its terminal after it
  // has drawn them.
  const Cursor& wanted = reference->cursor;
  std::optional<Cursor> cursor;
  const auto placed = [&](const std::vector<std::string>&) {
    cursor = m.cursor();
    return cursor && cursor->visible == wanted.visible &&
           (!wanted.visible || (cursor->row == wanted.row && cursor->col == wanted.col));
  };
  if (m.waitFor(placed, checkpoint + ": the cursor")) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure()
                 << "at \"" << checkpoint << "\" the reference has the cursor " << (wanted.visible ? "shown" : "hidden")
                 << " at " << wanted.row << "," << wanted.col;
  if (!cursor) return failure << "; " << m.name() << " does not tell its cursor";
  return failure << "; it is " << (cursor->visible ? "shown" : "hidden") << " at " << cursor->row << "," << cursor->col;
}

// The tool has ended with `status` and given the window back: the normal
// screen shows what the shell wrote before and after it.
testing::AssertionResult endedAndGaveTheWindowBack(Multiplexer& m, const RealTerminal& t, int status) {
  const std::string term = m.as(std::string("TERM is ") + t.seen);
  const std::string ended = m.as("ended with status " + std::to_string(status));
  return m.waitFor(
      [&](const std::vector<std::string>& rows) { return rows.size() >= 2 && rows[0] == term && rows[1] == ended; },
      "the shell's rows \"TERM is " + std::string(t.seen) + "\", \"ended with status " + std::to_string(status) +
          "\" on the normal screen");
}

class RealTerminals : public testing::TestWithParam<RealTerminal> {};

// The start screen, the title frame whole; a cycle of 1, 3, 0 and 10 with
// edits (a letter outside ASCII, F1, a field erased with Esc), its CRC line;
// S ends it.
TEST_P(RealTerminals, ShowTheStartScreenAndAWholeCycle) {
  const RealTerminal& t = GetParam();
  const auto m = Multiplexer::start({.kind = t.kind, .windowTerm = t.windowTerm}, toolInWindow(t));
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(showsReference(*m, "session", "start"));
  ASSERT_TRUE(m->waitForRow(3, "  ╔═══════════════════╗"));

  m->type("1\xc3\xa9");
  m->type(kF1);
  ASSERT_TRUE(showsReference(*m, "session", "typed"));
  m->type(kEnter);
  ASSERT_TRUE(m->waitForRow(kFields[1].row, kFields[1].prompt));
  m->type("999");
  ASSERT_TRUE(m->waitForRow(kFields[1].row, std::string(kFields[1].prompt) + " 999"));
  m->type(kEsc);
  ASSERT_TRUE(m->waitForRow(kFields[1].row, kFields[1].prompt));
  m->type("3\r");
  ASSERT_TRUE(m->waitForRow(kFields[2].row, kFields[2].prompt));
  m->type("0\r");
  ASSERT_TRUE(m->waitForRow(kFields[3].row, kFields[3].prompt));
  m->type("10\r");
  ASSERT_TRUE(m->waitForRow(kCrcRow, "CRC16  =  50637  C5CD"));
  ASSERT_TRUE(showsReference(*m, "session", "exit prompt"));
  // Colours where the multiplexer tells them: the title's light red, the
  // references' green, the CRC line's light cyan, the prompt's red S.
  struct Coloured {
    int row;
    int col;
    int colour;
  };
  for (const Coloured& c : {Coloured{3, 3, 9}, Coloured{6, 1, 2}, Coloured{kCrcRow, 1, 14}, Coloured{23, 15, 1}}) {
    const std::optional<int> shown = m->foreground(c.row, c.col);
    if (shown) {
      EXPECT_EQ(*shown, c.colour) << "the colour at row " << c.row << ", column " << c.col;
    }
  }

  m->type("s");
  EXPECT_TRUE(endedAndGaveTheWindowBack(*m, t, 0));
}

// Too small a window shows the notice; a larger one, and the console's
// size again, the whole screen with what was typed.
TEST_P(RealTerminals, RedrawTheScreenAfterResizes) {
  const RealTerminal& t = GetParam();
  const auto m = Multiplexer::start({.kind = t.kind, .windowTerm = t.windowTerm}, toolInWindow(t));
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(showsReference(*m, "session", "start"));
  m->type("7");
  ASSERT_TRUE(m->waitForRow(kFields[0].row, std::string(kFields[0].prompt) + " 7"));
  m->resize(24, 80);
  ASSERT_TRUE(showsReference(*m, "resize", "too small"));
  m->resize(30, 100);
  ASSERT_TRUE(showsReference(*m, "resize", "larger"));
  m->resize(25, 80);
  ASSERT_TRUE(showsReference(*m, "resize", "back to 80x25"));

  m->type(kCtrlC);
  EXPECT_TRUE(endedAndGaveTheWindowBack(*m, t, 0));
}

// Under an interactive shell: Ctrl-Z in a field gives the shell the window
// (it writes on it), fg brings the whole screen back, and typing goes on.
TEST_P(RealTerminals, RedrawTheScreenAfterCtrlZAndFgAndTakeKeys) {
  const RealTerminal& t = GetParam();
  const auto m = Multiplexer::start({.kind = t.kind,
                                     .windowTerm = t.windowTerm,
                                     .env = {{"PS1", "$ "}, {"HISTFILE", "/dev/null"}, {"TOOL", toolExecutable()}}},
                                    inWindow(t, "exec /bin/bash --norc --noprofile -i"));
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->waitForRow(2, "$"));
  m->type("\"$TOOL\"\r");
  ASSERT_TRUE(showsReference(*m, "session", "start"));
  m->type("12");
  ASSERT_TRUE(m->waitForRow(kFields[0].row, std::string(kFields[0].prompt) + " 12"));

  m->type("\x1a");
  ASSERT_TRUE(m->waitForText("Stopped"));
  m->type("printf 'junk\\n'; fg\r");
  ASSERT_TRUE(showsReference(*m, "suspend", "after fg"));

  m->type("3\r");
  ASSERT_TRUE(m->waitForRow(kFields[1].row, kFields[1].prompt));
  ASSERT_TRUE(m->waitForRow(kFields[0].row, std::string(kFields[0].prompt) + " 123"));
  m->type(kCtrlC);
  // The shell's screen back: it said the tool had stopped.
  ASSERT_TRUE(m->waitForText("Stopped"));
  m->type("echo \"tool ended with status $?\"\r");
  EXPECT_TRUE(m->waitForText("tool ended with status 0"));
  EXPECT_TRUE(m->waitForRow(1, std::string("TERM is ") + t.seen));
}

// screen as it comes, without the alternate screen: what the tool leaves
// stays, and the shell goes on from the bottom row, cleared, not in the
// middle of the tool's last row. Ended in a field and by Ctrl-Z, both.
TEST(RealTerminalWithoutAlternateScreen, GivesTheShellACleanBottomRow) {
  const RealTerminal t{"ScreenAsItsDefault", MultiplexerKind::Screen, "", nullptr, "screen.xterm-256color"};
  const auto m = Multiplexer::start({.kind = t.kind,
                                     .env = {{"PS1", "$ "}, {"HISTFILE", "/dev/null"}, {"TOOL", toolExecutable()}},
                                     .screenAltScreen = false},
                                    inWindow(t, "exec /bin/bash --norc --noprofile -i"));
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->waitForRow(2, "$"));
  m->type("\"$TOOL\"\r");
  ASSERT_TRUE(m->waitForRow(3, "  ╔═══════════════════╗"));
  m->type("12");
  ASSERT_TRUE(m->waitForRow(kFields[0].row, std::string(kFields[0].prompt) + " 12"));
  const auto startsARow = [&](std::string_view text) {
    return [&m, text](const std::vector<std::string>& rows) {
      for (const std::string& row : rows) {
        if (row.starts_with(m->as(text))) return true;
      }
      return false;
    };
  };

  m->type("\x1a");
  ASSERT_TRUE(m->waitFor(startsARow("[1]+  Stopped"), "the shell's \"Stopped\" at the start of a row"));
  m->type("fg\r");
  ASSERT_TRUE(m->waitForRow(kFields[0].row, std::string(kFields[0].prompt) + " 12"));
  m->type(kCtrlC);
  // The shell's prompt, "$ ", a row of its own; the tool's rows above it.
  const auto promptAlone = [](const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row == "$") return true;
    }
    return false;
  };
  ASSERT_TRUE(m->waitFor(promptAlone, "the shell's prompt alone on a row"));
  EXPECT_TRUE(m->waitForRow(kFields[0].row, std::string(kFields[0].prompt) + " 12"));
  m->type("echo \"tool ended with status $?\"\r");
  EXPECT_TRUE(m->waitFor(startsARow("tool ended with status 0"), "the shell's echo at the start of a row"));
}

INSTANTIATE_TEST_SUITE_P(Multiplexers, RealTerminals, testing::ValuesIn(kRealTerminals), CaseName{});

}  // namespace
}  // namespace e2e
