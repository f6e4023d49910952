// The screen as terminals of every kind show it, cell by cell, against
// reference screens kept in tests/e2e/screens/: the glyphs, the colours and
// renditions as the terminal emulator holds them, the cursor and the screen
// buffer in use, through a whole session (two cycles, edits, a terminal too
// small, a larger one, the end) and through Ctrl-Z and fg.
//
// CRC16CALC_RECORD_SCREENS=1 writes the references instead of comparing
// (from the executable CRC16CALC_SCREENS_EXECUTABLE names, if set); a change
// to them must be looked at by eye.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/reference_screens.hpp"
#include "e2e/tool_steps.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them

bool recording() {
  const char* value = std::getenv("CRC16CALC_RECORD_SCREENS");
  return value != nullptr && std::string(value) == "1";
}

std::string colourText(const TermColour& colour) {
  switch (colour.kind) {
    case TermColour::Kind::Default:
      return "default";
    case TermColour::Kind::Indexed:
      return std::to_string(colour.index);
    case TermColour::Kind::Rgb:
      return "rgb";
  }
  return "?";
}

std::string renditionText(const Cell& cell) {
  std::string text = "fg " + colourText(cell.fg) + ", bg " + colourText(cell.bg);
  if (cell.bold) text += ", bold";
  if (cell.underline) text += ", underline";
  if (cell.blink) text += ", blink";
  if (cell.reverse) text += ", reverse";
  return text;
}

// The whole screen as text: the cursor and the buffer, every row's glyphs
// (trailing blanks left out), every row's renditions as runs of letters, and
// what each letter stands for.
std::string screenText(const PtySession& s) {
  std::ostringstream out;
  const Cursor cursor = s.cursor();
  out << "terminal " << s.cols() << "x" << s.rows() << ", " << (s.altScreen() ? "alternate" : "normal") << " screen, ";
  // A hidden cursor has no place the operator sees.
  if (cursor.visible) {
    out << "cursor shown at " << cursor.row << "," << cursor.col << "\n";
  } else {
    out << "cursor hidden\n";
  }
  for (int row = 1; row <= s.rows(); ++row) out << (row < 10 ? "0" : "") << row << "|" << s.rowText(row) << "\n";
  std::map<std::string, char> letters;
  std::vector<std::string> legend;
  for (int row = 1; row <= s.rows(); ++row) {
    out << (row < 10 ? "0" : "") << row << ":";
    char current = 0;
    int run = 0;
    auto flush = [&] {
      if (run > 0) out << " " << current << run;
    };
    for (int col = 1; col <= s.cols(); ++col) {
      const std::string rendition = renditionText(s.cell(row, col));
      auto [it, added] = letters.try_emplace(rendition, static_cast<char>('a' + letters.size()));
      if (added) legend.push_back(std::string(1, it->second) + " = " + rendition);
      if (it->second != current) {
        flush();
        current = it->second;
        run = 0;
      }
      ++run;
    }
    flush();
    out << "\n";
  }
  for (const std::string& entry : legend) out << entry << "\n";
  return out.str();
}

// The checkpoints of one scenario, compared with (or recorded into) its
// file. References borrowed from another terminal are only compared with,
// so that recording never hides a difference between the two.
class References {
public:
  References(const std::string& name, bool own) : path_(referenceFile(name)), recording_(recording() && own) {
    if (!recording_) expected_ = readReferences(path_);
  }

  ~References() {
    if (!recording_ || recorded_.empty()) return;
    std::filesystem::create_directories(path_.parent_path());
    std::ofstream out(path_);
    for (const auto& [name, text] : recorded_) out << "== " << name << "\n" << text;
  }
  References(const References&) = delete;
  References& operator=(const References&) = delete;

  // The screen once the output has settled at this point: recorded, or
  // awaited until it reads as the reference.
  testing::AssertionResult check(PtySession& s, const std::string& checkpoint) {
    if (recording_) {
      s.pumpFor(Duration{400});
      recorded_.emplace_back(checkpoint, screenText(s));
      return testing::AssertionSuccess();
    }
    const auto found = expected_.find(checkpoint);
    if (found == expected_.end()) {
      return testing::AssertionFailure() << "no reference screen \"" << checkpoint << "\" in " << path_;
    }
    const std::string& expected = found->second;
    if (s.waitFor([&](const PtySession& t) { return screenText(t) == expected; }, checkpoint, Duration{5000})) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the screen at \"" << checkpoint << "\" differs from " << path_
                                       << "\nexpected:\n"
                                       << expected << "shown:\n"
                                       << screenText(s);
  }

private:
  std::filesystem::path path_;
  bool recording_;
  std::map<std::string, std::string> expected_;
  std::vector<std::pair<std::string, std::string>> recorded_;
};

struct Terminal {
  const char* name;
  const char* term;
  EnvChanges env;
  // The references it is held against: those of another description that
  // the emulator shows the same, cell for cell, or its own.
  const char* references = nullptr;
  // Whether the session goes on to a second cycle drawn over the first and
  // ends by S. Every exit prompt left by a key costs its three seconds of
  // pauses, so one terminal does it and the others end by SIGTERM, which
  // ends at once; the drawing of changes on each description is read back
  // in memory by the terminal's own tests.
  bool secondCycle = false;
};

const EnvChanges kAscii = {{"LANG", "C"}, {"LC_ALL", "C"}};

const Terminal kTerminals[] = {
    {"Xterm256", "xterm-256color", {}, nullptr, true},
    {"Xterm256Ascii", "xterm-256color", kAscii},
    {"Xterm256NoColor", "xterm-256color", {{"NO_COLOR", "1"}}},
    {"Xterm", "xterm", {}},
    // Both show as xterm-256color does. The multiplexers themselves run
    // the tool in real_terminals_test.cpp.
    {"Screen256", "screen-256color", {}, "Xterm256"},
    {"Tmux256", "tmux-256color", {}, "Xterm256"},
    {"Linux", "linux", {}},
    {"LinuxAscii", "linux", kAscii},
    {"Vt100", "vt100", {}},
    {"Vt100Ascii", "vt100", kAscii},
};

// The exit prompt shown (a vt100 cannot hide its cursor).
testing::AssertionResult waitForExitPromptRow(PtySession& s) { return s.waitForRow(kExitPromptRow, kExitPrompt); }

// The screen back after the notice, in ASCII stand-ins or not.
testing::AssertionResult waitForFieldAgain(PtySession& s) {
  return s.waitFor([](const PtySession& p) { return p.screenContains("CRC 16 calculs") && p.cursor().visible; },
                   "the screen back with field 1");
}

// The executable recorded: the one under test unless
// CRC16CALC_SCREENS_EXECUTABLE names another.
std::vector<std::string> command() {
  const char* other = std::getenv("CRC16CALC_SCREENS_EXECUTABLE");
  return {other != nullptr && other[0] != '\0' ? other : toolExecutable()};
}

// The references of a scenario for this terminal.
References referencesOf(const Terminal& t, const char* scenario) {
  return References(std::string(t.references != nullptr ? t.references : t.name) + "." + scenario,
                    t.references == nullptr);
}

class Screens : public testing::TestWithParam<Terminal> {};

// A cycle with edits (on one terminal a second one), then the end.
TEST_P(Screens, ReadBackAsTheReferencesThroughASession) {
  const Terminal& t = GetParam();
  References refs = referencesOf(t, "session");
  PtySession s({.term = t.term, .env = t.env, .command = command()});
  ASSERT_TRUE(waitForField(s, 0));
  ASSERT_TRUE(refs.check(s, "start"));

  // A letter outside ASCII, and F1, which echoes as a blank.
  s.send("1\xc3\xa9");
  s.send(kF1);
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return p.cursor().col == 23; }, "the cursor after three keys"));
  ASSERT_TRUE(refs.check(s, "typed"));
  s.send(kEnter);
  ASSERT_TRUE(waitForField(s, 1));
  s.send("999");
  ASSERT_TRUE(s.waitForText(13, 36, "999"));
  s.send(kEsc);
  ASSERT_TRUE(waitForField(s, 1));
  s.send("3\r");
  ASSERT_TRUE(typeField(s, 2, "0"));
  ASSERT_TRUE(typeField(s, 3, "10"));
  ASSERT_TRUE(waitForExitPromptRow(s));
  ASSERT_TRUE(refs.check(s, "exit prompt"));

  if (t.secondCycle) {
    s.send("x");
    ASSERT_TRUE(typeFields(s, {"2", "3", "0", "10"}));
    ASSERT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50686  C5FE"));
    ASSERT_TRUE(waitForExitPromptRow(s));
    ASSERT_TRUE(refs.check(s, "second cycle"));
    s.send("s");
  } else {
    s.signal(SIGTERM);
  }
  ASSERT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(refs.check(s, "ended"));
  EXPECT_TRUE(terminalRestored(s));
}

// A terminal too small, one larger, and one of the console's size again.
TEST_P(Screens, ReadBackAsTheReferencesThroughResizes) {
  const Terminal& t = GetParam();
  References refs = referencesOf(t, "resize");
  PtySession s({.term = t.term, .env = t.env, .command = command()});
  ASSERT_TRUE(waitForField(s, 0));
  s.send("7");
  ASSERT_TRUE(s.waitForText(12, 20, "7"));
  s.resize(24, 80);
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return !p.screenContains("Numero"); }, "the notice"));
  ASSERT_TRUE(refs.check(s, "too small"));
  s.resize(30, 100);
  ASSERT_TRUE(waitForFieldAgain(s));
  ASSERT_TRUE(refs.check(s, "larger"));
  s.resize(25, 80);
  ASSERT_TRUE(waitForFieldAgain(s));
  ASSERT_TRUE(refs.check(s, "back to 80x25"));

  s.send(kCtrlC);
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
  EXPECT_TRUE(terminalRestored(s));
}

// Stopped with Ctrl-Z in a field, the terminal cleared meanwhile, and
// brought back with fg: the whole screen comes back.
TEST_P(Screens, ReadBackAsTheReferencesAfterCtrlZAndFg) {
  const Terminal& t = GetParam();
  References refs = referencesOf(t, "suspend");
  // The shell's job notice is cleared away with the rest.
  const std::string script = "set -m; \"$0\"; printf '\\033[H\\033[2Jjunk'; fg >/dev/null";
  PtySession s({.term = t.term, .env = t.env, .command = {"/bin/bash", "-c", script, command().front()}});
  ASSERT_TRUE(waitForField(s, 0));
  s.send("12");
  ASSERT_TRUE(s.waitForText(12, 20, "12"));
  const std::size_t before = s.transcript().size();
  s.send("\x1a");
  ASSERT_TRUE(s.waitFor([&](const PtySession& p) { return p.transcript().find("junk", before) != std::string::npos; },
                        "the shell's output while the tool is stopped"));
  ASSERT_TRUE(s.waitFor([](const PtySession& p) { return !p.screenContains("junk"); }, "the tool redrawn"));
  ASSERT_TRUE(s.waitForText(12, 20, "12"));
  ASSERT_TRUE(refs.check(s, "after fg"));
  s.send("3\r");
  ASSERT_TRUE(waitForField(s, 1));
  s.send(kCtrlC);
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
}

INSTANTIATE_TEST_SUITE_P(Terminals, Screens, testing::ValuesIn(kTerminals), CaseName{});

}  // namespace
}  // namespace e2e
