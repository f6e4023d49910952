// Input no operator means to type, through a real pseudo-terminal: a huge
// paste, broken bytes and sequences of no key, terminal strings, a storm
// of window resizes, a terminal that goes away, and a standard input that
// is missing. After each the tool must still be alive and take keys, or end
// with status 0 and leave the terminal as it found it. Signals, Ctrl-Z and
// a terminal that stops reading have tests of their own; the decoder's and
// the key reader's unit tables hold every form of each kind of input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/case_name.hpp"
#include "e2e/plain_run.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/tool_steps.hpp"
#include "platform/utf8.hpp"

namespace e2e {
namespace {

using e2e::PrintTo;  // names the cases where gtest prints them
using namespace std::string_literals;

const std::string kFieldOnePrompt(kFields[0].prompt);

// The number of cells a UTF-8 text takes: one per character.
int cellsOf(std::string_view utf8) { return static_cast<int>(console::utf8Length(utf8)); }

TEST(HostileInput, APasteOfTenThousandCharactersKeepsTheFirst255AndTheToolGoesOn) {
  static constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // "42", then letters and digits in a cycle of 62, which the 80-column rows
  // do not line up with: a character lost or doubled anywhere shifts all
  // that follows it.
  std::string paste = "42";
  for (std::size_t i = 0; paste.size() < 10000; ++i) paste += kAlphabet[(i + 10) % kAlphabet.size()];

  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.send(paste);
  // The echo of 255 characters from row 12, column 20 wraps onto rows 13 to
  // 15 and stops at row 15, column 34. A Backspace sent after the paste is
  // taken after all of it: it must erase the 255th character, showing that
  // the text holds exactly what is shown.
  s.send(kDel);
  ASSERT_TRUE(s.waitFor(
      [&](const PtySession& t) {
        Cursor c = t.cursor();
        return c.row == 15 && c.col == 34 && t.text(12, 20, 61) == paste.substr(0, 61) &&
               t.text(13, 1, 80) == paste.substr(61, 80) && t.text(14, 1, 80) == paste.substr(141, 80) &&
               t.text(15, 1, 33) == paste.substr(221, 33) && t.rowText(15).size() == 33 && t.rowText(16).empty();
      },
      "the first 254 pasted characters on rows 12 to 15, the 255th erased, the cursor at row 15, column 34"));
  s.send("Q");
  ASSERT_TRUE(s.waitForText(15, 33, std::string(1, paste[253]) + "Q"));
  s.send(kEnter);

  ASSERT_TRUE(typeRestOfExample(s));
  ASSERT_TRUE(waitForRows(s, 17, {"numero automate            42"}));
  EXPECT_TRUE(s.waitForRow(kCrcRow, "CRC16  =  50134  C3D6"));
  EXPECT_TRUE(endAtExitPrompt(s));
}

// Bytes sent in one write. With `thenCursorColumn`, the test then waits
// until the cursor on row 12 stands in that column, which shows that the
// tool has read the chunk before the next one is sent.
struct Chunk {
  std::string bytes;
  std::optional<int> thenCursorColumn = {};
};

struct DroppedCase {
  const char* name;
  std::vector<Chunk> chunks;  // typed into field 1, then Enter
  std::string shown;          // what row 12 shows after the prompt's "? "
  std::string value;          // field 1's value on the summary's row 17
};

class DroppedInput : public testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedInput, LeavesNoTraceAndTheKeysAroundItArrive) {
  const DroppedCase& c = GetParam();
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  for (const Chunk& chunk : c.chunks) {
    s.send(chunk.bytes);
    if (chunk.thenCursorColumn) {
      const int column = *chunk.thenCursorColumn;
      ASSERT_TRUE(s.waitFor([&](const PtySession& t) { return t.cursor().row == 12 && t.cursor().col == column; },
                            "the cursor at row 12, column " + std::to_string(column)));
    }
  }
  const int cursorColumn = kFields[0].typingColumn + cellsOf(c.shown);
  ASSERT_TRUE(s.waitFor(
      [&](const PtySession& t) {
        return t.rowText(12) == kFieldOnePrompt + " " + c.shown && t.cursor().row == 12 &&
               t.cursor().col == cursorColumn && t.cursor().visible;
      },
      "row 12 reading \"" + kFieldOnePrompt + " " + c.shown + "\", the cursor visible at column " +
          std::to_string(cursorColumn)));
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(s.rowText(row), "") << "row " << row << "\n" << s.describe();
  s.send(kEnter);

  ASSERT_TRUE(typeRestOfExample(s));
  EXPECT_TRUE(waitForRows(s, 17, {"numero automate            " + c.value}));
  EXPECT_TRUE(endAtExitPrompt(s));
}

// One case for each kind of input that names no key: the decoder's own
// tables (tests/keys/key_decoder_test.cpp) hold every form, and
// terminal_input_test.cpp their timeouts; here they come through the
// terminal, mixed with typed keys.
INSTANTIATE_TEST_SUITE_P(Kinds, DroppedInput,
                         testing::Values(
                             // Bytes that never begin a character, a NUL, characters outside
                             // the code page (the é is in it and shows that decoding goes on),
                             // a sequence of no key and a mouse report, in one write.
                             DroppedCase{
                                 "BrokenBytesAndSequencesOfNoKey",
                                 {{"1\xff\xfe\x80"s + "\0"s + "€𝄞\x1b[99z\x1b[<0;1;1M\x1b[1;2;3;4;5;6;7;8;9x2é"}},
                                 "12é",
                                 "12"},
                             // What terminals send on their own: a reply, a position report, and
                             // a title string split over writes that are read apart.
                             DroppedCase{"TerminalStringsWholeAndInPieces",
                                         {{"1\x1bP1$r0;1m\x1b\\\x1b[12;40R\x1b]0;ti", 21}, {"tle\x1b", 21}, {"\\2"}},
                                         "12",
                                         "12"},
                             // A clipboard reply longer than any buffer of the tool's, in
                             // pieces that are read apart.
                             DroppedCase{"ALongClipboardReply",
                                         {{"1\x1b]52;c;" + std::string(2100, 'A'), 21},
                                          {std::string(2100, 'A'), 21},
                                          {"\x07"
                                           "2"}},
                                         "12",
                                         "12"}),
                         CaseName{});

TEST(HostileInput, ABurstOfResizesEndingAt80x25BringsTheWholeScreenBack) {
  struct Size {
    int rows;
    int cols;
  };
  constexpr Size kSizes[] = {{20, 70}, {40, 120}, {25, 80}};
  PtySession s;
  ASSERT_TRUE(waitForField(s, 0));
  s.send("4");
  ASSERT_TRUE(s.waitForText(12, 20, "4"));
  for (int i = 0; i < 49; ++i) {
    s.resize(kSizes[i % 3].rows, kSizes[i % 3].cols);
    if (i == 24) s.send("2");  // typed in the middle of the storm
  }
  s.resize(25, 80);

  ASSERT_TRUE(waitForStartScreen(s));
  ASSERT_TRUE(s.waitFor(
      [](const PtySession& t) {
        Cursor c = t.cursor();
        return t.rowText(12) == kFieldOnePrompt + " 42" && c.visible && c.row == 12 && c.col == 22;
      },
      "field 1 showing 42, the cursor visible after it"));
  for (int row : {1, 2, 10, 11}) EXPECT_EQ(s.rowText(row), "") << "row " << row << "\n" << s.describe();
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(s.rowText(row), "") << "row " << row << "\n" << s.describe();

  s.send(kEnter);
  ASSERT_TRUE(typeRestOfExample(s));
  EXPECT_TRUE(waitForRows(
      s, 17,
      {"numero automate            42", "Fonction <3)=lecture de mot     3", "Adress 1 er mot       Msb= 0  Lsb= 0",
       "Nombre de Mots à lire Msb= 0  Lsb= 10", "CRC16  =  50134  C3D6"}));
  EXPECT_TRUE(endAtExitPrompt(s));
}

// ---------------------------------------------------------------- hang-up

// Waits until the tool has written `text` after raw offset `seen`, and
// moves `seen` past it.
testing::AssertionResult waitForOutput(PtySession& s, std::string_view text, std::size_t& seen) {
  std::size_t at = std::string::npos;
  auto written = s.waitFor(
      [&](const PtySession& t) {
        at = t.transcript().find(text, seen);
        return at != std::string::npos;
      },
      std::string("\"").append(text).append("\" written"));
  if (written) seen = at + text.size();
  return written;
}

struct ClosingCase {
  const char* name;
  std::string keys;        // typed once field 1 is asked
  std::string thenOutput;  // what the tool writes before the terminal closes
};

class ClosedTerminal : public testing::TestWithParam<ClosingCase> {};

TEST_P(ClosedTerminal, EndsWithStatusZero) {
  // Only the tool holds the line, so that closing the master side, as a
  // terminal window does when it is closed, hangs it up: the tool gets
  // SIGHUP and its reads and writes fail.
  PtySession s({.keepLine = false});
  std::size_t seen = 0;
  ASSERT_TRUE(waitForOutput(s, "Numero automate ?", seen));
  s.send(GetParam().keys);
  ASSERT_TRUE(waitForOutput(s, GetParam().thenOutput, seen));
  s.closeTerminal();
  EXPECT_EQ(s.waitExit(), ExitStatus::exited(0));
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosedTerminal,
                         testing::Values(ClosingCase{"WhileAFieldIsTyped", "12", "12"},
                                         ClosingCase{"DuringTheExitPromptsFirstPause", "1\r3\r0\r10\r",
                                                     "Appuyer sur <"}),
                         CaseName{});

// ---------------------------------------------------------------- plain mode

struct NoInputCase {
  const char* name;
  Input in;
  int status;  // the end of input, or a read error
};

class NoStandardInput : public testing::TestWithParam<NoInputCase> {};

TEST_P(NoStandardInput, EndsAndPrintsTheStartScreen) {
  // Standard input on /dev/null, or not open at all (a read error, which
  // the plain mode tests read the message of).
  PlainRun run = runPlain({.in = GetParam().in});
  EXPECT_EQ(run.status, ExitStatus::exited(GetParam().status));
  EXPECT_EQ(run.err.empty(), GetParam().status == 0) << run.err;
  auto lines = run.outLines();
  ASSERT_EQ(lines.size(), 25u) << run.out;
  EXPECT_EQ(lines[3], "  ║  CRC 16 calculs   ║");
  EXPECT_EQ(lines[11], kFieldOnePrompt);
}

INSTANTIATE_TEST_SUITE_P(Stdin, NoStandardInput,
                         testing::Values(NoInputCase{"DevNull", Input::DevNull, 0},
                                         NoInputCase{"NotOpen", Input::Closed, 3}),
                         CaseName{});

}  // namespace
}  // namespace e2e
