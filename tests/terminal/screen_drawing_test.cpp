// The drawing function: given what a terminal can do, the frame it shows
// and the frame wanted, the bytes. A table of cases with their exact bytes
// on a plain ANSI terminal, and long runs of random changes read back
// through a terminal emulator for the descriptions in use.
#include <vterm.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "platform/screen.hpp"
#include "platform/utf8.hpp"
#include "terminal/cell_style.hpp"
#include "terminal/screen_drawing.hpp"
#include "terminal/terminal_capabilities.hpp"
#include "platform/glyph_text.hpp"

namespace terminal {
namespace {

// A terminal that understands ANSI, with 16 colours.
TerminalCapabilities ansi() {
  TerminalCapabilities c;
  c.unicode = true;
  c.depth = ColourDepth::Sixteen;
  c[Cap::CursorAddress] = "\x1b[%i%p1%d;%p2%dH";
  c[Cap::CursorLeft] = "\b";
  c[Cap::CursorLeftBy] = "\x1b[%p1%dD";
  c.lineFeedReturns = true;
  c[Cap::ClearScreen] = "\x1b[H\x1b[2J";
  c[Cap::EraseLine] = "\x1b[K";
  c[Cap::EraseCells] = "\x1b[%p1%dX";
  c[Cap::EnterScreen] = "\x1b[?1049h";
  c[Cap::LeaveScreen] = "\x1b[?1049l";
  c[Cap::HideCursor] = "\x1b[?25l";
  c[Cap::ShowCursor] = "\x1b[?25h";
  c[Cap::ResetStyle] = "\x1b[0m";
  c[Cap::Bold] = "\x1b[1m";
  c[Cap::Blink] = "\x1b[5m";
  c[Cap::Underline] = "\x1b[4m";
  c[Cap::Reverse] = "\x1b[7m";
  for (int i = 0; i < 16; ++i) {
    c.foreground[static_cast<std::size_t>(i)] = "\x1b[" + std::to_string(i < 8 ? 30 + i : 82 + i) + "m";
  }
  for (int i = 0; i < 8; ++i) c.background[static_cast<std::size_t>(i)] = "\x1b[" + std::to_string(40 + i) + "m";
  c.erasesInColour = true;
  return c;
}

console::Screen blankScreen() {
  console::Screen s;
  s.cells.fill(console::Cell{' ', console::kDefaultAttribute});
  return s;
}

void put(console::Screen& s, int row, int column, const std::string& text, std::uint8_t attribute) {
  for (const char c : text) s.at(row, column++) = console::Cell{static_cast<std::uint8_t>(c), attribute};
}

// The field row as the console leaves it: 50 blanks in the echo colour,
// the prompt, the cursor after it.
constexpr std::uint8_t kEcho = 0x0A;
console::Screen fieldRow(const std::string& typed) {
  console::Screen s = blankScreen();
  put(s, 12, 1, std::string(50, ' '), kEcho);
  put(s, 12, 1, " Numero automate ? " + typed, kEcho);
  s.cursorVisible = true;
  s.cursorRow = 12;
  s.cursorColumn = 20 + static_cast<int>(typed.size());
  return s;
}

ShownView showing(const console::Screen& screen, std::uint8_t penAttribute = kEcho) {
  ShownView shown;
  shown.content = ShownView::Content::Console;
  shown.view.screen = screen;
  shown.cursorShown = screen.cursorVisible;
  shown.pen = styleFor(penAttribute, ColourDepth::Sixteen);
  return shown;
}

TerminalView viewOf(const console::Screen& screen, int rows = console::kRows, int columns = console::kColumns) {
  return TerminalView{screen, rows, columns};
}

struct Case {
  const char* what;
  ShownView shown;
  TerminalView wanted;
  std::string bytes;
};

// Names the case where gtest prints it.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Draws : public testing::TestWithParam<Case> {};

TEST_P(Draws, TheFewestBytesTheCapabilitiesAllow) {
  const Case& c = GetParam();
  const DrawnView drawn = drawFrame(ansi(), c.shown, c.wanted);
  EXPECT_EQ(drawn.bytes, c.bytes) << c.what;
  // Drawn again from where it leaves the terminal: nothing more to send.
  EXPECT_EQ(drawFrame(ansi(), drawn.shown, c.wanted).bytes, "") << c.what;
}

console::Screen withCursor(console::Screen s, bool visible, int row, int column) {
  s.cursorVisible = visible;
  s.cursorRow = row;
  s.cursorColumn = column;
  return s;
}

console::Screen crcLine() {
  console::Screen s = fieldRow("1");
  put(s, 21, 1, "CRC16  =  50637  C5CD", 0x0B);
  return withCursor(s, false, 22, 1);
}

// The title frame's top row: a glyph repeated 19 times.
console::Screen titleFrame() {
  console::Screen s = blankScreen();
  s.at(3, 3) = {201, 0x09};
  for (int column = 4; column <= 22; ++column) s.at(3, column) = {205, 0x09};
  s.at(3, 23) = {187, 0x09};
  return withCursor(s, false, 4, 1);
}

std::string times(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

console::Screen put12() {
  console::Screen s = blankScreen();
  put(s, 12, 1, "123456789012", console::kDefaultAttribute);
  return s;
}

console::Screen bottomRight() {
  console::Screen s = blankScreen();
  s.at(25, 80).code = 'x';
  return withCursor(s, false, 1, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Draws,
    testing::Values(
        Case{"nothing changed", showing(fieldRow("")), viewOf(fieldRow("")), ""},
        Case{"an echoed digit", showing(fieldRow("")), viewOf(fieldRow("1")), "1"},
        Case{"Backspace", showing(fieldRow("1")), viewOf(fieldRow("")), "\b \b"},
        Case{"Esc over twelve characters: back by a count and erase a count", showing(fieldRow("123456789012")),
             viewOf(fieldRow("")), "\x1b[12D\x1b[12X"},
        Case{"a blank run to the row's end is erased to the end", showing(withCursor(put12(), false, 1, 1), 0x07),
             viewOf(withCursor(blankScreen(), false, 1, 1)), "\x1b[12;1H\x1b[K\x1b[1;1H"},
        Case{"a new colour, then the cursor hidden where the console has it", showing(fieldRow("1")), viewOf(crcLine()),
             "\x1b[?25l\x1b[21;1H\x1b[96mCRC16  =  50637  C5CD\n"},
        Case{"the cursor shown again", showing(crcLine(), 0x0B), viewOf(fieldRow("1")),
             "\x1b[21;1H\x1b[37m\x1b[K\x1b[12;21H\x1b[?25h"},
        Case{"a repeated glyph is written out in full", showing(withCursor(blankScreen(), false, 4, 1), 0x07),
             viewOf(titleFrame()), "\x1b[3;3H\x1b[94m\xe2\x95\x94" + times("\xe2\x95\x90", 19) + "\xe2\x95\x97\n"},
        Case{"the first frame: cleared to the console's blank, then what is not blank, erased from the cursor on",
             ShownView{}, viewOf(fieldRow("")),
             "\x1b[0m\x1b[37m\x1b[40m\x1b[H\x1b[2J\x1b[12;1H\x1b[92m Numero automate ? \x1b[31X"},
        Case{"the bottom right cell of a terminal that scrolls there is written (late wrap)",
             showing(withCursor(blankScreen(), false, 1, 1), 0x07), viewOf(bottomRight()), "\x1b[25;80Hx\x1b[1;1H"},
        Case{"a terminal too small gets the notice", showing(fieldRow("")), viewOf(fieldRow(""), 24, 80),
             "\x1b[?25l\x1b[H\x1b[2J\x1b[37mFen\xc3\xaatre trop petite.\x1b[2;1HIl faut 80 colonnes "
             "\xc3\x97 25 lignes.\x1b[3;1HActuellement : 80 \xc3\x97 24."}));

TEST(Draw, LeavesTheBottomRightCellAloneWhereWritingItScrolls) {
  TerminalCapabilities caps = ansi();
  caps.lastCellScrolls = true;
  const DrawnView drawn = drawFrame(caps, showing(withCursor(blankScreen(), false, 1, 1), 0x07), viewOf(bottomRight()));
  EXPECT_EQ(drawn.bytes, "");
}

TEST(Draw, GoesDownByCursorAddressingWhereALineFeedDoesNotReturn) {
  TerminalCapabilities caps = ansi();
  caps.lineFeedReturns = false;
  const DrawnView drawn = drawFrame(caps, showing(withCursor(blankScreen(), false, 4, 1), 0x07), viewOf(titleFrame()));
  EXPECT_TRUE(drawn.bytes.ends_with("\xe2\x95\x97\x1b[4;1H")) << drawn.bytes;
}

TEST(Draw, ATerminalThatErasesInItsOwnColoursGetsEveryCellWritten) {
  TerminalCapabilities caps = ansi();
  caps.erasesInColour = false;
  const std::string bytes = drawFrame(caps, ShownView{}, viewOf(fieldRow(""))).bytes;
  EXPECT_GE(bytes.size(), console::kCellCount);
  EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos);
  EXPECT_EQ(bytes.find('X'), std::string::npos);
}

TEST(Draw, ALargerTerminalHasItsOwnColoursAroundTheConsole) {
  const std::string bytes = drawFrame(ansi(), ShownView{}, viewOf(blankScreen(), 27, 81)).bytes;
  // Light green on black, erased from column 81 of rows 1 to 25 and from
  // column 1 of the rows below.
  EXPECT_NE(bytes.find("\x1b[H\x1b[2J\x1b[92m\x1b[1;81H\x1b[K\x1b[2;81H\x1b[K"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\x1b[25;81H\x1b[K\n\x1b[K\n\x1b[K"), std::string::npos) << bytes;
}

TEST(Closing, ClearsTheBottomRowThenLeavesTheAlternateScreen) {
  EXPECT_EQ(closingBytes(ansi(), 25), "\x1b[0m\x1b[?25h\x1b[25;1H\x1b[K\x1b[?1049l");
  TerminalCapabilities caps = ansi();
  caps[Cap::LeaveScreen].clear();
  EXPECT_EQ(closingBytes(caps, 30), "\x1b[0m\x1b[?25h\x1b[30;1H\x1b[K");
}

// A terminal emulator of the console's size, fed the bytes directly.
class Emulator {
public:
  Emulator() : vt_(vterm_new(console::kRows, console::kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    callbacks_.settermprop = onProperty;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // As a terminal line that turns a line feed into CR LF passes them on.
  void feed(const std::string& bytes) {
    std::string line;
    for (const char c : bytes) line += c == '\n' ? std::string("\r\n") : std::string(1, c);
    vterm_input_write(vt_, line.data(), line.size());
  }

  // Every cell and the cursor against the frame, as the glyph and style
  // rule shows them: "" when all match, else the first that does not.
  std::string firstDifference(const console::Screen& model, ColourDepth depth) const {
    for (int row = 1; row <= console::kRows; ++row) {
      for (int column = 1; column <= console::kColumns; ++column) {
        const console::Cell want = model.at(row, column);
        VTermScreenCell got{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &got);
        const CellStyle style = styleFor(want.attribute, depth);
        const std::string glyph = style.invisible ? " " : console::glyphText(want.code, true);
        std::string shown;
        console::appendUtf8(shown, got.chars[0] == 0 ? U' ' : got.chars[0]);
        const bool same = shown == glyph && indexOf(got.fg) == style.foreground &&
                          indexOf(got.bg) == style.background && (got.attrs.bold != 0) == style.bold &&
                          (got.attrs.underline != 0) == style.underline && (got.attrs.reverse != 0) == style.reverse &&
                          (got.attrs.blink != 0) == style.blink;
        if (!same) {
          std::ostringstream message;
          message << "row " << row << " column " << column << ": shows \"" << shown << "\" in " << indexOf(got.fg)
                  << " on " << indexOf(got.bg) << ", the model has \"" << glyph << "\" in " << style.foreground
                  << " on " << style.background;
          return message.str();
        }
      }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    if (cursor.row + 1 != model.cursorRow || cursor.col + 1 != model.cursorColumn) return "the cursor's place";
    if (model.cursorVisible && !cursorVisible_) return "the cursor hidden";
    return "";
  }

private:
  static int indexOf(const VTermColor& colour) { return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1; }
  static int onProperty(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible_ = value->boolean != 0;
    return 1;
  }
  VTerm* vt_;
  VTermScreenCallbacks callbacks_{};
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
};

class ReadBack : public testing::TestWithParam<const char*> {};

// Small random changes, each drawn and read back: a cell left out, or one
// drawn where nothing changed, shows at once.
TEST_P(ReadBack, EveryChangedCellReachesTheTerminalAndNothingElseIsSent) {
  setenv("TERM", GetParam(), 1);
  unsetenv("NO_COLOR");
  TerminalCheck check = checkTerminal();
  ASSERT_EQ(check.kind, TerminalCheck::Kind::Screen);
  TerminalCapabilities caps = check.capabilities;
  caps.unicode = true;
  // The emulator wraps late at the last column, whatever the description
  // says: the cell is drawn and checked all the same.
  caps.lastCellScrolls = false;
  caps.lineFeedReturns = true;
  Emulator terminal;
  terminal.feed(caps[Cap::EnterScreen]);
  ShownView shown;
  TerminalView wanted = viewOf(blankScreen());
  // Codes that draw (letters, digits, box drawing, blocks, code 0 as a
  // blank) and attributes over the colours, with and without blink.
  constexpr std::uint8_t kCodes[] = {'A', 'z', '5', ' ', 0, 0xC9, 0xCD, 0xDB, 0x82, '?'};
  constexpr std::uint8_t kAttributes[] = {0x07, 0x0A, 0x0C, 0x1E, 0x70, 0x02, 0x01, 0x00};
  std::mt19937 random(20261224);
  const auto pick = [&random](std::size_t size) { return static_cast<std::size_t>(random() % size); };
  for (int step = 0; step < 400; ++step) {
    const console::Screen before = wanted.screen;
    // One to three changes, each a cell or a run of one cell along a row,
    // now and then over the last column or the bottom right corner.
    const int changes = 1 + static_cast<int>(pick(3U));
    for (int k = 0; k < changes; ++k) {
      const bool corner = step % 50 == 7;
      const int row = corner ? console::kRows : 1 + static_cast<int>(pick(std::size_t{console::kRows}));
      const int column = corner ? console::kColumns : 1 + static_cast<int>(pick(std::size_t{console::kColumns}));
      const int length = 1 + static_cast<int>(pick(step % 5 == 0 ? 30U : 2U));
      const console::Cell cell{kCodes[pick(std::size(kCodes))], kAttributes[pick(std::size(kAttributes))]};
      for (int c = column; c < column + length && c <= console::kColumns; ++c) wanted.screen.at(row, c) = cell;
    }
    wanted.screen.cursorVisible = pick(4U) != 0;
    wanted.screen.cursorRow = 1 + static_cast<int>(pick(std::size_t{console::kRows}));
    wanted.screen.cursorColumn = 1 + static_cast<int>(pick(std::size_t{console::kColumns}));
    const DrawnView drawn = drawFrame(caps, shown, wanted);
    terminal.feed(drawn.bytes);
    shown = drawn.shown;
    ASSERT_EQ(terminal.firstDifference(wanted.screen, caps.depth), "") << "after step " << step;
    if (wanted.screen == before) {
      EXPECT_EQ(drawn.bytes, "") << "nothing changed at step " << step;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, ReadBack,
                         testing::Values("xterm-256color", "xterm", "screen-256color", "screen", "tmux-256color",
                                         "linux", "vt100", "ansi"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           std::string name;
                           for (const char* p = param.param; *p != '\0'; ++p) name += std::isalnum(*p) ? *p : '_';
                           return name;
                         });

}  // namespace
}  // namespace terminal
