#include "console/console.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "in_memory/in_memory.hpp"
#include "support/error_of.hpp"

namespace console {
namespace {

class ConsoleTest : public ::testing::Test {
protected:
  ConsoleTest() { c.selectTextScreen(); }

  Text row(int r) const { return rowText(c.screen(), r); }
  // The text of a row from a column, for length characters.
  Text cells(int r, int column, std::size_t length) const {
    return row(r).substr(static_cast<std::size_t>(column - 1), length);
  }
  const Cell& cell(int r, int column) const { return c.screen().at(r, column); }
  void fillRows() {
    for (int r = 1; r <= kRows; ++r) {
      c.moveCursor(r, 1);
      c.print(std::string(1, static_cast<char>('A' + r - 1)));
    }
  }
  int runs(auto f) { return runToEnd(f); }

  InMemoryConsole m;
  Console& c = m.console;
};

// ---------------------------------------------------------------- screen

TEST_F(ConsoleTest, ScreenSelectionClearsToLightGreyBlanksAtTheTop) {
  for (const Cell& cell : c.screen().cells) EXPECT_EQ(cell, (Cell{' ', 0x07}));
  EXPECT_EQ(c.row(), 1);
  EXPECT_EQ(c.column(), 1);
  EXPECT_FALSE(c.screen().cursorVisible);
  EXPECT_EQ(m.display.modeChanges, 1);
  c.print("x");
  c.selectTextScreen();  // already in the mode: nothing changes
  EXPECT_EQ(cell(1, 1).code, 'x');
  EXPECT_EQ(m.display.modeChanges, 1);
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentAttribute) {
  c.setColours(14, 1);
  c.print("abc");
  c.clearScreen();
  EXPECT_EQ(cell(25, 80), (Cell{' ', 0x1E}));
  EXPECT_EQ(c.row(), 1);
  EXPECT_EQ(c.column(), 1);
}

TEST_F(ConsoleTest, SetColoursBuildsTheAttributeByte) {
  struct Case {
    int fg, bg;
    std::uint8_t attribute;
  };
  for (const Case& k : {Case{7, 0, 0x07}, Case{10, 0, 0x0A}, Case{12, 0, 0x0C}, Case{15, 7, 0x7F}, Case{16, 0, 0x80},
                        Case{31, 15, 0xFF}, Case{2, 8, 0x02}, Case{3, 9, 0x13}}) {
    c.setColours(k.fg, k.bg);
    EXPECT_EQ(c.attribute(), k.attribute) << k.fg << " on " << k.bg;
  }
}

TEST_F(ConsoleTest, SetColoursRejectsOutOfRangeButKeepsAValidForeground) {
  c.setColours(7, 1);
  for (auto [fg, bg] : {std::pair{32, 0}, std::pair{-1, 0}}) {
    EXPECT_THROW(c.setColours(fg, bg), RuntimeError);
  }
  EXPECT_EQ(c.attribute(), 0x17);
  EXPECT_EQ(errorOf([&] { c.setColours(12, 16); }), kErrorOutOfRange);
  EXPECT_EQ(c.attribute(), 0x1C);  // foreground applied, background kept
}

TEST_F(ConsoleTest, MoveCursorRejectsPositionsOffTheScreen) {
  c.moveCursor(5, 6);
  for (auto [r, col] : {std::pair{0, 1}, std::pair{26, 1}, std::pair{1, 0}, std::pair{1, 81}}) {
    EXPECT_THROW(c.moveCursor(r, col), RuntimeError);
    EXPECT_EQ(c.row(), 5);
    EXPECT_EQ(c.column(), 6);
  }
}

TEST_F(ConsoleTest, FitRuleMovesATextThatWouldRunPastColumn80) {
  c.moveCursor(3, 75);
  c.print("0123456789");
  EXPECT_EQ(cells(4, 1, 10), "0123456789");
  EXPECT_EQ(cells(3, 75, 6), "      ");
  c.moveCursor(6, 75);
  c.print("abcdef");
  EXPECT_EQ(cells(6, 75, 6), "abcdef");
  EXPECT_EQ(c.row(), 7);  // the last cell was written, the position wrapped
  EXPECT_EQ(c.column(), 1);
}

TEST_F(ConsoleTest, ATextLongerThanARowIsNotMovedAndWraps) {
  c.moveCursor(3, 75);
  const Text text(90, 'x');
  c.print(text);
  EXPECT_EQ(cells(3, 75, 6), "xxxxxx");
  EXPECT_EQ(cells(4, 1, 80), Text(80, 'x'));
  EXPECT_EQ(cells(5, 1, 5), "xxxx ");
  EXPECT_EQ(c.row(), 5);
  EXPECT_EQ(c.column(), 5);
}

TEST_F(ConsoleTest, PrintChangesOnlyTheCellsItWrites) {
  c.moveCursor(2, 1);
  c.print("long old line");
  c.moveCursor(2, 1);
  c.setColours(10, 0);
  c.print("new");
  EXPECT_EQ(cells(2, 1, 13), "newg old line");
  EXPECT_EQ(cell(2, 1).attribute, 0x0A);
  EXPECT_EQ(cell(2, 4).attribute, 0x07);
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsButKeepsRow25) {
  fillRows();
  c.setColours(3, 1);
  c.moveCursor(24, 5);
  c.lineEnd();
  EXPECT_EQ(cell(1, 1).code, 'B');
  EXPECT_EQ(cell(23, 1).code, 'X');
  EXPECT_EQ(cell(24, 1), (Cell{' ', 0x13}));
  EXPECT_EQ(cell(25, 1).code, 'Y');
  EXPECT_EQ(c.row(), 24);
  EXPECT_EQ(c.column(), 1);

  c.moveCursor(25, 1);
  c.lineEnd();  // row 25 itself never scrolls; rows 1 to 24 do
  EXPECT_EQ(cell(25, 1).code, 'Y');
  EXPECT_EQ(cell(22, 1).code, 'X');
  EXPECT_EQ(c.row(), 24);
}

TEST_F(ConsoleTest, LineEndMovesDownWithoutClearing) {
  c.moveCursor(7, 30);
  c.print("abc");
  c.moveCursor(7, 31);
  c.lineEnd();
  EXPECT_EQ(c.row(), 8);
  EXPECT_EQ(c.column(), 1);
  EXPECT_EQ(cells(7, 30, 3), "abc");
}

TEST_F(ConsoleTest, TheLastCellOfRow24LeavesTheScrollPending) {
  fillRows();
  c.moveCursor(24, 80);
  c.print("Z");
  EXPECT_TRUE(c.scrollPending());
  EXPECT_EQ(cell(1, 1).code, 'A');  // nothing scrolled yet
  EXPECT_EQ(cell(24, 80).code, 'Z');
  c.print("W");  // the next character does the scroll first
  EXPECT_EQ(cell(1, 1).code, 'B');
  EXPECT_EQ(cell(23, 80).code, 'Z');
  EXPECT_EQ(cell(24, 1).code, 'W');
  EXPECT_EQ(cell(25, 1).code, 'Y');
}

TEST_F(ConsoleTest, AMoveOrClearCancelsThePendingScroll) {
  fillRows();
  c.moveCursor(25, 79);
  c.print("yz");
  EXPECT_TRUE(c.scrollPending());
  c.moveCursor(1, 2);
  c.print("!");
  EXPECT_EQ(cell(1, 1).code, 'A');
  EXPECT_EQ(cells(1, 1, 2), "A!");
  EXPECT_EQ(cells(25, 79, 2), "yz");
}

TEST_F(ConsoleTest, WrapOnRow25ScrollsTheRowsAbove) {
  fillRows();
  c.moveCursor(25, 1);
  c.print(Text(79, '.') + "12");  // longer than a row: not moved
  EXPECT_EQ(cell(25, 1).code, '.');
  EXPECT_EQ(cell(25, 80).code, '1');
  EXPECT_EQ(cell(24, 1).code, '2');
  EXPECT_EQ(cell(23, 1).code, 'X');
  EXPECT_EQ(cell(1, 1).code, 'B');
}

TEST_F(ConsoleTest, PrintNumberShowsSignPositionAndTrailingBlank) {
  for (auto [value, text] : {std::pair<std::int16_t, const char*>{0, " 0 "},
                             {-5, "-5 "},
                             {255, " 255 "},
                             {-32768, "-32768 "},
                             {32767, " 32767 "}}) {
    c.moveCursor(1, 1);
    c.print(Text(10, '.'));
    c.moveCursor(1, 1);
    c.printNumber(value);
    EXPECT_EQ(cells(1, 1, std::string(text).size()), text);
  }
  c.moveCursor(2, 78);
  c.printNumber(100);  // " 100 " does not fit in columns 78 to 80
  EXPECT_EQ(cells(3, 1, 5), " 100 ");
}

TEST_F(ConsoleTest, FormattedOutputPrintsTheLineAndEndsIt) {
  struct Case {
    std::int64_t number;
    const char* text;
    const char* line;
  };
  int r = 1;
  for (const Case& k :
       {Case{7, "7", "CRC16  =      7  7     "}, Case{0, "0", "CRC16  =      0  0     "},
        Case{65535, "FFFF", "CRC16  =  65535  FFFF  "}, Case{-256, "FF00", "CRC16  =   -256  FF00  "}}) {
    c.moveCursor(r, 1);
    c.formatTake("CRC16  = ######  \\    \\");
    c.formatPrint(Number::fromInteger(k.number));
    c.formatPrint(Text(k.text));
    c.formatEnd();
    EXPECT_EQ(cells(r, 1, 24), std::string(k.line) + " ");
    EXPECT_EQ(c.row(), r + 1);
    EXPECT_EQ(c.column(), 1);
    ++r;
  }
}

// ---------------------------------------------------------------- control codes

TEST_F(ConsoleTest, ControlCodesActInsteadOfBeingWritten) {
  c.moveCursor(5, 10);
  c.print("a\tb");  // tab: blanks up to column 17
  EXPECT_EQ(cells(5, 10, 9), "a      b ");
  c.moveCursor(5, 10);
  c.print(
      "\x1c\x1c"
      "c\x1d\x1d"
      "d");  // right, right, c, left, left, d
  EXPECT_EQ(cells(5, 10, 3), "adc");
  c.moveCursor(5, 10);
  c.print(
      "\x1e"
      "e\x1f\x1f"
      "f");  // up, e, down, down, f
  EXPECT_EQ(cell(4, 10).code, 'e');
  EXPECT_EQ(cell(6, 11).code, 'f');
  c.moveCursor(9, 9);
  c.print("g\x0bh");  // 11: to row 1, column 1
  EXPECT_EQ(cell(1, 1).code, 'h');
  c.moveCursor(9, 9);
  c.print("i\rj\nk");  // 13 and 10: line ends
  EXPECT_EQ(cell(9, 9).code, 'i');
  EXPECT_EQ(cell(10, 1).code, 'j');
  EXPECT_EQ(cell(11, 1).code, 'k');
}

TEST_F(ConsoleTest, CursorCodesStopAtTheEdgesAndAboveRow25) {
  c.moveCursor(1, 1);
  c.print(
      "\x1d\x1e"
      "a");
  EXPECT_EQ(cell(1, 1).code, 'a');
  c.moveCursor(24, 80);
  c.print("\x1c");  // one character at a time: the fit rule moves nothing
  c.print("\x1f");
  c.print("b");
  EXPECT_EQ(cell(24, 80).code, 'b');
  EXPECT_EQ(cell(25, 80).code, ' ');
}

TEST_F(ConsoleTest, FormFeedClearsAndBellQueuesTheBellTone) {
  c.print(
      "abc\x0c"
      "d\x07");
  EXPECT_EQ(row(1).substr(0, 3), "d  ");
  ASSERT_EQ(m.speaker.played.size(), 1U);
  EXPECT_DOUBLE_EQ(m.speaker.played[0].hz, 1193182.0 / 1491);  // 800 Hz on the timer
  EXPECT_EQ(m.speaker.played[0].duration, 144);                // 4.5 ticks
}

TEST_F(ConsoleTest, OtherLowCodesAreWrittenAsGlyphs) {
  const Text glyphs{'\x01', '\x06', '\x08', '\x0e', '\x1b', '\x00'};
  c.print(glyphs);
  EXPECT_EQ(cells(1, 1, glyphs.size()), glyphs);
}

// ---------------------------------------------------------------- line input

struct LineCase {
  const char* name;
  std::vector<Key> keys;
  Text result;
  Text echo;  // the field's cells after the prompt
};

// Names the case where gtest prints it.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

Key ch(char c) { return Key{codeOf(c), 0}; }
std::vector<Key> keysOf(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(ch(c));
  return keys;
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Key kLeftArrow{0, 75};
const Key kF1{0, 59};

class LineInputTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineInputTable, GivesTheFirstItemAndEchoes) {
  const LineCase& k = GetParam();
  InMemoryConsole m;
  m.console.selectTextScreen();
  for (Key key : k.keys) m.host.typeKey(key);
  m.host.type("\r");
  m.console.moveCursor(12, 1);
  EXPECT_EQ(m.console.lineInput(" P "), k.result);
  const Text row = rowText(m.console.screen(), 12);
  EXPECT_EQ(row.substr(0, 5), " P ? ");
  EXPECT_EQ(row.substr(5, k.echo.size()), k.echo);
  EXPECT_EQ(m.console.row(), 13);
  EXPECT_EQ(m.console.column(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineInputTable,
    ::testing::Values(LineCase{"plain", keysOf("123"), "123", "123 "},
                      LineCase{"escThenNewText",
                               keysOf("12\x1b"
                                      "34"),
                               "34", "34 "},
                      LineCase{"escOnEmpty",
                               keysOf("\x1b\x1b"
                                      "5"),
                               "5", "5 "},
                      LineCase{"backspace", keysOf("129\b"), "12", "12  "},
                      LineCase{"backspaceOnEmpty", keysOf("\b\b7"), "7", "7 "},
                      LineCase{"leftArrowErases", keysOf("45") + std::vector<Key>{kLeftArrow}, "4", "4  "},
                      LineCase{"extendedKeyAddsCodeZero", keysOf("1") + std::vector<Key>{kF1} + keysOf("2"),
                               Text("1\0"
                                    "2",
                                    3),
                               "1 2"},
                      LineCase{"comma", keysOf("1,5"), "1", "1,5"},
                      LineCase{"leadingBlanksAndComma", keysOf("  12 , 5"), "12 ", "  12 , 5"},
                      LineCase{"quotedItem", keysOf("\"A,B\" x"), "A,B", "\"A,B\" x"},
                      LineCase{"unclosedQuote", keysOf(" \"A,B"), "A,B", " \"A,B"},
                      LineCase{"tabSkipped", keysOf("\t9"), "9", "   9"},
                      LineCase{"allBlank", keysOf("   "), "", "   "}, LineCase{"empty", {}, "", "  "}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ConsoleTest, LineInputIgnoresThe256thCharacterSilently) {
  m.host.type(Text(300, '7') + "\r");
  c.moveCursor(1, 1);
  const Text typed = c.lineInput("");
  EXPECT_EQ(typed, Text(255, '7'));
  EXPECT_TRUE(m.speaker.played.empty());
  // 2 + 255 characters from row 1: the last one lands on row 4, column 17.
  EXPECT_EQ(cell(4, 17).code, '7');
  EXPECT_EQ(cell(4, 18).code, ' ');
}

TEST_F(ConsoleTest, LineInputWritesThePromptWithoutTheFitRule) {
  c.moveCursor(3, 75);
  m.host.type("\r");
  c.lineInput("abcdefgh");
  EXPECT_EQ(cells(3, 75, 6), "abcdef");
  EXPECT_EQ(cells(4, 1, 4), "gh? ");
}

TEST_F(ConsoleTest, BackspaceAtColumn1ErasesTheLastCellOfTheRowAbove) {
  c.moveCursor(4, 77);
  m.host.type("xy\b\b\b\r");
  EXPECT_EQ(c.lineInput(""), "");
  EXPECT_EQ(cells(4, 77, 4), "?   ");
  EXPECT_EQ(cell(5, 1).code, ' ');
}

TEST_F(ConsoleTest, TypedControlCodesActOnTheScreen) {
  c.moveCursor(10, 1);
  c.print("keep");
  c.moveCursor(12, 1);
  m.host.type(
      "a\x0b"
      "b\r");  // 11 sends the echo to row 1, column 1
  EXPECT_EQ(c.lineInput(""),
            "a\x0b"
            "b");
  EXPECT_EQ(cell(12, 3).code, 'a');
  EXPECT_EQ(cell(1, 1).code, 'b');
}

TEST_F(ConsoleTest, CursorIsShownOnlyWhileKeysAreAwaited) {
  c.moveCursor(12, 1);
  m.host.type("4", 10);
  m.host.type("\r", 20);
  EXPECT_EQ(c.lineInput(" N "), "4");
  // The display was shown the waiting field with the cursor after the prompt.
  ASSERT_GE(m.display.presents, 2);
  EXPECT_FALSE(c.screen().cursorVisible);
  c.pause(0.1);
  EXPECT_FALSE(m.display.last.cursorVisible);
}

TEST_F(ConsoleTest, WaitingFieldShowsTheCursorAtTheTypingPosition) {
  struct Spy : Display {
    void present(const Screen& s) override { shown.push_back(s); }
    std::vector<Screen> shown;
  } spy;
  VirtualHost host;
  RecordingSpeaker speaker{host};
  BreakMark mark;
  Console console(spy, host, speaker, mark);
  console.selectTextScreen();
  console.moveCursor(12, 1);
  host.type("1", 5);
  host.type("\r", 6);
  console.lineInput(" N ");
  ASSERT_EQ(spy.shown.size(), 2U);
  EXPECT_TRUE(spy.shown[0].cursorVisible);
  EXPECT_EQ(spy.shown[0].cursorRow, 12);
  EXPECT_EQ(spy.shown[0].cursorColumn, 6);
  EXPECT_EQ(spy.shown[1].cursorColumn, 7);
}

// ---------------------------------------------------------------- keys

TEST_F(ConsoleTest, KeyPollReturnsKeysInTypingOrderAndNeverWaits) {
  EXPECT_EQ(c.keyPoll(), "");
  EXPECT_EQ(m.host.now(), 0);
  m.host.type("ab");
  m.host.typeKey(kF1);
  EXPECT_EQ(c.keyPoll(), "a");
  EXPECT_EQ(c.keyPoll(), "b");
  EXPECT_EQ(c.keyPoll(), Text("\0;", 2));
  EXPECT_EQ(c.keyPoll(), "");
}

TEST_F(ConsoleTest, WaitForKeySleepsUntilAKeyComes) {
  m.host.type("q", 500);
  EXPECT_EQ(c.waitForKey(), "q");
  EXPECT_EQ(m.host.now(), 500);
  EXPECT_LE(m.host.sleeps().size(), 3U);  // slept, not spun
}

// ---------------------------------------------------------------- break

TEST_F(ConsoleTest, BreakDuringLineInputEndsAtOnceAndDiscardsKeys) {
  m.host.type("12", 0);
  m.host.pressBreak(100);
  m.host.type("34\r", 200);
  c.moveCursor(12, 1);
  EXPECT_EQ(runs([&] { c.lineInput(" N "); }), 0);
  EXPECT_EQ(m.host.now(), 100);
  EXPECT_EQ(c.keysWaiting(), 0U);
  EXPECT_EQ(m.host.discards(), 1);
  EXPECT_EQ(cells(12, 4, 4), "? 12");
}

// Ctrl-Break ends a field at once, but as every end does it first lets the
// tones already queued play out: here the bells of three Ctrl-G echoes.
TEST_F(ConsoleTest, BreakDuringLineInputStillPlaysOutTheQueuedBells) {
  m.host.type("\a\a\a", 0);
  m.host.pressBreak(10);
  c.moveCursor(12, 1);
  EXPECT_EQ(runs([&] { c.lineInput(" N "); }), 0);
  EXPECT_EQ(m.speaker.played.size(), 3U);
  EXPECT_GE(m.host.now(), 3 * 144);  // three tones of 4.5 ticks
}

// Only a wait for a key takes keys: pauses, a full tone queue and the end
// leave them in the keyboard.
TEST_F(ConsoleTest, OnlyTheWaitsForAKeyReadTheKeyboard) {
  m.host.type("k", 2000);
  // The keys each step's sleeps asked for, from sleep `from` on.
  auto readsSince = [&](std::size_t from) {
    std::vector<KeyRead> reads;
    for (std::size_t i = from; i < m.host.sleeps().size(); ++i) reads.push_back(m.host.sleeps()[i].keys);
    return reads;
  };
  c.pause(1);
  c.tone(200, 1);
  const std::size_t afterPause = m.host.sleeps().size();
  EXPECT_EQ(readsSince(0), std::vector<KeyRead>(afterPause, KeyRead::None));
  EXPECT_EQ(c.waitForKey(), "k");
  const std::size_t afterKey = m.host.sleeps().size();
  EXPECT_EQ(readsSince(afterPause), std::vector<KeyRead>(afterKey - afterPause, KeyRead::Next));
  c.tone(300, 2);
  EXPECT_EQ(runs([&] { c.endTool(0); }), 0);
  EXPECT_EQ(readsSince(afterKey), std::vector<KeyRead>(m.host.sleeps().size() - afterKey, KeyRead::None));
  EXPECT_GT(afterKey, afterPause);
  EXPECT_GT(m.host.sleeps().size(), afterKey);
}

TEST_F(ConsoleTest, BreakIsActedOnOnlyAtItsPoints) {
  m.breakMark.set();
  // Pauses, tones, line ends, upper-casing and key polls that find nothing
  // do not look at the mark.
  c.pause(1);
  c.tone(440, 1);
  c.lineEnd();
  EXPECT_EQ(c.keyPoll(), "");
  // Print text does.
  EXPECT_EQ(runs([&] { c.print("x"); }), 0);
  EXPECT_EQ(cell(2, 1).code, ' ');
}

TEST_F(ConsoleTest, BreakPointsEndTheTool) {
  struct Point {
    const char* name;
    std::function<void(Console&, VirtualHost&)> act;
  };
  for (const Point& p : {Point{"print", [](Console&k, VirtualHost&) { k.print("a"); }},
                         Point{"printNumber", [](Console&k, VirtualHost&) { k.printNumber(1); }},
                         Point{"pollWithKey",
                               [](Console&k, VirtualHost&h) {
                                 h.type("k");
                                 (void)k.keyPoll();
                               }},
                         Point{"lineInput",
                               [](Console&k, VirtualHost&h) {
                                 h.type("k\r");
                                 (void)k.lineInput("");
                               }},
                         Point{"start", [](Console&k, VirtualHost&) { k.start(); }}}) {
    InMemoryConsole fresh;
    fresh.console.selectTextScreen();
    fresh.breakMark.set();
    EXPECT_EQ(runToEnd([&] { p.act(fresh.console, fresh.host); }), 0) << p.name;
    EXPECT_EQ(fresh.console.keysWaiting(), 0U) << p.name;
  }
}

// SIGTERM or a hang-up: unlike Ctrl-Break, which a pause only marks, the
// request ends the tool at the moment it comes, wherever the tool waits.
TEST_F(ConsoleTest, AnEndRequestedFromOutsideEndsAtOnceWhereverTheToolWaits) {
  struct Wait {
    const char* name;
    bool keysTypedFirst;  // keys wait in the queue when the request comes
    std::function<void(Console&)> act;
  };
  for (const Wait& w : {Wait{"pause", true, [](Console& k) { k.pause(2); }},
                        Wait{"field", false, [](Console& k) { (void)k.lineInput(""); }},
                        Wait{"keyWait", false, [](Console& k) { (void)k.waitForKey(); }},
                        Wait{"fullToneQueue", false,
                             [](Console& k) {
                               for (int i = 0; i < 40; ++i) k.tone(440, 18);
                             }},
                        Wait{"tonesAtTheEnd", false, [](Console& k) {
                               for (int i = 0; i < 5; ++i) k.tone(440, 18);
                               k.endTool();
                             }}}) {
    InMemoryConsole fresh;
    fresh.console.selectTextScreen();
    if (w.keysTypedFirst) fresh.host.type("ab", 10);
    fresh.host.requestEnd(100);
    EXPECT_EQ(runToEnd([&] { w.act(fresh.console); }), 0) << w.name;
    EXPECT_EQ(fresh.host.now(), 100) << w.name;
    EXPECT_EQ(fresh.console.keysWaiting(), 0U) << w.name;
    EXPECT_TRUE(fresh.display.restored) << w.name;
    EXPECT_TRUE(fresh.display.last.cursorVisible) << w.name;
    EXPECT_EQ(fresh.speaker.drains, 0) << w.name;  // the tones are cut short
    EXPECT_FALSE(fresh.speaker.silenced.empty()) << w.name;
  }
}

TEST_F(ConsoleTest, EndOfInputDuringAFieldEndsWithStatus0) {
  m.host.type("12");
  c.moveCursor(12, 1);
  EXPECT_EQ(runs([&] { c.lineInput(""); }), 0);
}

// ---------------------------------------------------------------- clock

TEST(PauseTicks, RoundsSecondsToTickChanges) {
  struct Case {
    double seconds;
    std::int64_t ticks;
  };
  for (const Case& k : {Case{0, 0}, Case{1, 18}, Case{2, 36}, Case{0.5, 9}, Case{0.02, 0}, Case{86400, 1573040}}) {
    EXPECT_EQ(pauseTicks(k.seconds), k.ticks) << k.seconds;
  }
}

TEST_F(ConsoleTest, PauseWaitsForTheCountedTickChanges) {
  struct Case {
    TickUnits startsAt;
    double seconds;
    TickUnits endsAt;
  };
  for (const Case& k : {Case{0, 1, 18 * kUnitsPerTick}, Case{31, 1, 18 * kUnitsPerTick},
                        Case{32, 2, 37 * kUnitsPerTick}, Case{100, 0, 100}}) {
    InMemoryConsole fresh;
    fresh.host.type("x", k.startsAt);
    (void)fresh.console.waitForKey();  // brings the clock to the start time
    fresh.console.pause(k.seconds);
    EXPECT_EQ(fresh.host.now(), k.endsAt) << k.startsAt << " + " << k.seconds;
  }
}

TEST_F(ConsoleTest, PauseRejectsOutOfRangeSeconds) {
  for (double s : {86400.5, -0.1, -1.0}) EXPECT_EQ(errorOf([&] { c.pause(s); }), kErrorOutOfRange) << s;
  EXPECT_EQ(m.host.now(), 0);
}

TEST_F(ConsoleTest, KeysTypedDuringAPauseStayQueued) {
  m.host.type("ab", 100);
  c.pause(1);
  EXPECT_EQ(m.host.now(), 18 * 32);  // a key does not shorten the pause
  EXPECT_EQ(c.keysWaiting(), 2U);
}

// ---------------------------------------------------------------- tones

TEST(ToneRules, UnitsAndFrequencies) {
  EXPECT_EQ(toneUnits(0.4), 13);
  EXPECT_EQ(toneUnits(4.5), 144);
  EXPECT_EQ(toneUnits(0.01), 1);      // at least one unit
  EXPECT_EQ(toneUnits(0.015625), 1);  // 0.5 unit: halves to even, then at least 1
  EXPECT_EQ(toneUnits(0.046875), 2);  // 1.5 units
  EXPECT_EQ(toneUnits(0.078125), 2);  // 2.5 units
  EXPECT_NEAR(soundingFrequency(200), 200.0305, 0.0001);
  EXPECT_NEAR(soundingFrequency(37), 1193182.0 / 32248, 1e-9);
  EXPECT_NEAR(soundingFrequency(2e6), 1193182.0, 1e-9);
}

TEST_F(ConsoleTest, TonesPlayOneAfterAnotherWhileTheToolGoesOn) {
  c.tone(200, 0.4);
  c.tone(400, 1);
  EXPECT_EQ(m.host.now(), 0);  // returned at once
  ASSERT_EQ(m.speaker.played.size(), 1U);
  EXPECT_EQ(m.speaker.played[0].duration, 13);
  c.pause(1);
  ASSERT_EQ(m.speaker.played.size(), 2U);
  EXPECT_EQ(m.speaker.played[1].at, 13);  // right after the first
  EXPECT_DOUBLE_EQ(m.speaker.played[1].hz, 1193182.0 / 2982);
  EXPECT_EQ(m.speaker.played[1].duration, 32);
}

TEST_F(ConsoleTest, TheToneQueueWaitsOnlyWhenFull) {
  for (int i = 0; i < 33; ++i) c.tone(100 + i, 1);  // one sounds, 32 wait
  EXPECT_EQ(m.host.now(), 0);
  EXPECT_EQ(c.tonesWaiting(), 32U);
  c.tone(1000, 1);  // waits for the sounding one to end
  EXPECT_EQ(m.host.now(), 32);
  EXPECT_EQ(c.tonesWaiting(), 32U);
}

TEST_F(ConsoleTest, DurationZeroSilencesTheSoundingToneOnly) {
  c.tone(300, 10);
  c.tone(500, 1);
  c.tone(300, 0);
  ASSERT_EQ(m.speaker.silenced.size(), 1U);
  ASSERT_EQ(m.speaker.played.size(), 2U);  // the queued one starts now
  EXPECT_NEAR(m.speaker.played[1].hz, 500, 0.1);
  EXPECT_EQ(m.speaker.played[1].at, 0);
}

TEST_F(ConsoleTest, ToneArgumentsAreChecked) {
  for (const std::pair<double, double>& args :
       {std::pair{200.0, -1.0}, std::pair{200.0, 67108865.0}, std::pair{36.9, 1.0}}) {
    const auto [hz, ticks] = args;
    EXPECT_EQ(errorOf([&] { c.tone(args.first, args.second); }), kErrorOutOfRange) << hz << " " << ticks;
  }
  c.tone(10, 0);  // duration 0 is checked before the frequency
  EXPECT_TRUE(m.speaker.played.empty());
}

// ---------------------------------------------------------------- the end

TEST_F(ConsoleTest, EndPlaysOutTonesShowsTheCursorAndRestoresTheMode) {
  c.moveCursor(7, 9);
  c.tone(200, 2);
  c.tone(300, 1);
  EXPECT_EQ(runs([&] { c.endTool(0); }), 0);
  EXPECT_EQ(m.host.now(), 96);
  EXPECT_EQ(m.speaker.played.size(), 2U);
  EXPECT_GE(m.speaker.drains, 1);
  EXPECT_TRUE(m.display.last.cursorVisible);
  EXPECT_EQ(m.display.last.cursorRow, 7);
  EXPECT_EQ(m.display.last.cursorColumn, 9);
  EXPECT_TRUE(m.display.restored);
}

// A handler for standard exceptions between the tool's logic and the run
// must not end the run's unwinding: the end and the run-time errors pass it.
TEST_F(ConsoleTest, TheEndAndRunTimeErrorsPassAHandlerOfStandardExceptions) {
  const auto caughtAsStandard = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception&) {
      return true;
    } catch (...) {
      return false;
    }
    return false;
  };
  EXPECT_FALSE(caughtAsStandard([&] { c.moveCursor(0, 1); }));
  EXPECT_FALSE(caughtAsStandard([&] { c.endTool(0); }));
  EXPECT_FALSE(caughtAsStandard([&] { c.stopReport(6, 309); }));
}

TEST_F(ConsoleTest, StopReportPrintsTheLineAndEndsWithTheErrorNumber) {
  c.setColours(11, 0);
  c.moveCursor(21, 1);
  c.print("CRC16  = ");
  try {
    c.stopReport(6, 309);
    FAIL();
  } catch (const ToolEnd& end) {
    EXPECT_EQ(end.status(), 6);
    EXPECT_EQ(end.report(), "Erreur 6  au cpt-pgm : 309");
  }
  EXPECT_EQ(row(22).substr(0, 28), "Erreur 6  au cpt-pgm : 309  ");
  EXPECT_EQ(cell(22, 1).attribute, 0x07);
  EXPECT_EQ(cell(21, 1).attribute, 0x0B);
}

}  // namespace
}  // namespace console
