#include "terminal/screen_drawing.hpp"
#include "platform/glyph_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace terminal {
namespace {

// The colours around the console and under the size notice: those of the
// echoed keys, light green on black (plain, without bold, on 8 colours).
constexpr std::uint8_t kOutsideAttribute = 0x0A;

bool hasAttributes(const CellStyle& s) { return s.bold || s.blink || s.underline || s.reverse; }

// A style as a pen: what the terminal is told, without the monochrome
// console's invisibility (an invisible cell is written as a blank).
CellStyle penOf(CellStyle style) {
  style.invisible = false;
  return style;
}

CellStyle outsideStyle(ColourDepth depth) {
  CellStyle style;
  if (depth != ColourDepth::Monochrome) {
    const CellStyle echo = styleFor(kOutsideAttribute, depth);
    style.foreground = echo.foreground;
    style.background = echo.background;
  }
  return style;
}

bool sameColours(const CellStyle& a, const CellStyle& b) {
  return a.foreground == b.foreground && a.background == b.background;
}

// Rows of cells are compared as bytes: most frames change a row or two.
static_assert(std::has_unique_object_representations_v<console::Cell>, "cells compare as bytes");

// The scratch state of one drawing: where the cursor is, the rendition the
// terminal writes with, and the bytes so far.
struct Painter {
  const TerminalCapabilities& caps;
  int rows;  // the terminal's size
  int columns;
  std::string out{};
  bool cursorKnown = false;
  int row = 1;
  int column = 1;
  std::optional<CellStyle> pen;
  bool cursorShown = true;

  // Cursor addressing, or a shorter move: one step left (the echo of
  // Backspace), a count of cells left (of Esc), or line feeds to the start
  // of a row below where the line turns a line feed into CR LF (the next
  // line of a text; each reaches the terminal as two bytes).
  void moveTo(int toRow, int toColumn) {
    if (cursorKnown && row == toRow && column == toColumn) return;
    if (cursorKnown && row == toRow && toColumn == column - 1 && !caps[Cap::CursorLeft].empty()) {
      out += caps[Cap::CursorLeft];
      column = toColumn;
      return;
    }
    std::string way = cursorTo(caps, toRow, toColumn);
    if (cursorKnown && row == toRow && toColumn < column) {
      const std::string left = withCount(caps[Cap::CursorLeftBy], column - toColumn);
      if (!left.empty() && left.size() < way.size()) way = left;
    } else if (cursorKnown && toRow > row && toColumn == 1 && caps.lineFeedReturns &&
               static_cast<std::size_t>(toRow - row) * 2 < way.size()) {
      way = std::string(static_cast<std::size_t>(toRow - row), '\n');
    }
    out += way;
    cursorKnown = true;
    row = toRow;
    column = toColumn;
  }

  // Renditions are only added; one that goes (or a colour that goes back to
  // the terminal's own) takes a reset first.
  void setPen(const CellStyle& style) {
    if (pen == style) return;
    CellStyle now = pen.value_or(CellStyle{});
    const bool reset = !pen || (now.bold && !style.bold) || (now.blink && !style.blink) ||
                       (now.underline && !style.underline) || (now.reverse && !style.reverse) ||
                       (style.foreground < 0 && now.foreground >= 0) || (style.background < 0 && now.background >= 0);
    if (reset) {
      out += caps[Cap::ResetStyle];
      now = CellStyle{};
    }
    if (style.bold && !now.bold) out += caps[Cap::Bold];
    if (style.blink && !now.blink) out += caps[Cap::Blink];
    if (style.underline && !now.underline) out += caps[Cap::Underline];
    if (style.reverse && !now.reverse) out += caps[Cap::Reverse];
    if (style.foreground >= 0 && style.foreground != now.foreground) {
      out += caps.foreground[static_cast<std::size_t>(style.foreground)];
    }
    if (style.background >= 0 && style.background != now.background) {
      out += caps.background[static_cast<std::size_t>(style.background & 7)];
    }
    pen = style;
  }

  void write(const std::string& glyph) {
    out += glyph;
    // Past the last column the terminal's own wrapping rules decide.
    if (++column > columns) cursorKnown = false;
  }

  void showCursor(bool shown) {
    const std::string& bytes = shown ? caps[Cap::ShowCursor] : caps[Cap::HideCursor];
    if (shown == cursorShown || bytes.empty()) return;
    out += bytes;
    cursorShown = shown;
  }

  void clear(const CellStyle& style) {
    setPen(style);
    out += caps[Cap::ClearScreen];
    cursorKnown = true;
    row = 1;
    column = 1;
  }

  // The small-window notice, cut to the width.
  void drawNotice() {
    showCursor(false);
    clear(outsideStyle(caps.depth));
    const auto lines = console::smallWindowNotice(columns, rows, caps.unicode);
    setPen(penOf(styleFor(console::kDefaultAttribute, caps.depth)));
    for (int line = 1; line <= std::min(rows, 3); ++line) {
      moveTo(line, 1);
      int shown = 0;
      for (const char byte : lines[static_cast<std::size_t>(line - 1)]) {
        const bool startsGlyph = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        if (startsGlyph && shown == columns) break;
        if (startsGlyph) ++shown;
        out.push_back(byte);
      }
      cursorKnown = false;
    }
  }

  // The whole terminal cleared to the console's blank, the part outside the
  // console in the terminal's colours. True when the clearing leaves cells
  // in the right colours, so that only the cells that are no blank need
  // drawing.
  bool drawBlankConsole() {
    clear(penOf(styleFor(console::kDefaultAttribute, caps.depth)));
    if (columns > console::kColumns || rows > console::kRows) {
      setPen(outsideStyle(caps.depth));
      for (int r = 1; r <= rows; ++r) {
        moveTo(r, r <= console::kRows ? console::kColumns + 1 : 1);
        out += caps[Cap::EraseLine];
      }
    }
    return !caps[Cap::ClearScreen].empty() && (caps.erasesInColour || caps.depth == ColourDepth::Monochrome);
  }

  // The cells of `wanted` that `before` does not show, or all of them.
  void drawCells(const console::Screen& before, const console::Screen& wanted, bool everyCell) {
    const CellStyle outside = outsideStyle(caps.depth);
    for (int r = 1; r <= console::kRows; ++r) {
      const auto* first = &wanted.at(r, 1);
      if (!everyCell && std::memcmp(first, &before.at(r, 1), sizeof(console::Cell) * console::kColumns) == 0) continue;
      for (int c = 1; c <= console::kColumns; ++c) {
        const console::Cell cell = wanted.at(r, c);
        if (!everyCell && before.at(r, c) == cell) continue;
        const CellStyle style = styleFor(cell.attribute, caps.depth);
        const CellStyle cellPen = penOf(style);
        const std::string glyph = style.invisible ? std::string(" ") : console::glyphText(cell.code, caps.unicode);
        // A run of blanks to draw is erased where erasing leaves these
        // colours: to the end of the row when the rest of it is the same
        // blank (on a wider terminal only in the outside's colours), or a
        // count of cells.
        const bool erasable = glyph == " " && !hasAttributes(cellPen) &&
                              (caps.erasesInColour || (cellPen.foreground < 0 && cellPen.background < 0));
        if (erasable) {
          int run = 1;
          while (c + run <= console::kColumns && wanted.at(r, c + run) == cell &&
                 (everyCell || before.at(r, c + run) != cell)) {
            ++run;
          }
          const auto* rest = &wanted.at(r, c) + run;
          const bool toRowEnd =
              std::all_of(rest, first + console::kColumns, [&](const console::Cell& k) { return k == cell; }) &&
              !caps[Cap::EraseLine].empty() && (columns == console::kColumns || sameColours(cellPen, outside));
          // An erase leaves the cursor where it starts: blanks before the
          // console's cursor are written, so that the erase starts there.
          const int beforeCursor = wanted.cursorRow == r ? wanted.cursorColumn - c : 0;
          const int written = beforeCursor > 0 && beforeCursor < run ? beforeCursor : 0;
          const std::string erase = toRowEnd ? caps[Cap::EraseLine] : withCount(caps[Cap::EraseCells], run - written);
          if (!erase.empty() && erase.size() < static_cast<std::size_t>(run - written)) {
            moveTo(r, c);
            setPen(cellPen);
            for (int k = 0; k < written; ++k) write(" ");
            out += erase;
            if (toRowEnd) break;
            c += run - 1;
            continue;
          }
        }
        // A terminal that wraps at once at its last column scrolls when
        // its bottom right cell is written: that cell is left alone.
        if (r == rows && c == columns && caps.lastCellScrolls) continue;
        moveTo(r, c);
        setPen(cellPen);
        write(glyph);
      }
    }
  }
};

}  // namespace

DrawnView drawFrame(const TerminalCapabilities& caps, const ShownView& shown, const TerminalView& wanted) {
  const bool sameSize = shown.view.rows == wanted.rows && shown.view.columns == wanted.columns;
  const bool tooSmall = wanted.rows < console::kRows || wanted.columns < console::kColumns;
  if (tooSmall && shown.content == ShownView::Content::Notice && sameSize) return {{}, shown};

  Painter p{
      .caps = caps, .rows = wanted.rows, .columns = wanted.columns, .pen = shown.pen, .cursorShown = shown.cursorShown};
  const bool consoleShown = shown.content == ShownView::Content::Console && sameSize;
  if (consoleShown) {
    p.cursorKnown = true;
    p.row = shown.view.screen.cursorRow;
    p.column = shown.view.screen.cursorColumn;
  }
  DrawnView drawn;
  drawn.shown.view = wanted;
  if (tooSmall) {
    p.drawNotice();
    drawn.shown.content = ShownView::Content::Notice;
  } else {
    const console::Screen& screen = wanted.screen;
    if (!screen.cursorVisible) p.showCursor(false);
    if (consoleShown) {
      p.drawCells(shown.view.screen, screen, false);
    } else {
      console::Screen blank;
      blank.cells.fill(console::Cell{' ', console::kDefaultAttribute});
      const bool blanksRight = p.drawBlankConsole();
      p.drawCells(blank, screen, !blanksRight);
    }
    // The cursor always ends where the console has it, hidden or not, so
    // that the next frame knows where it starts from.
    p.moveTo(screen.cursorRow, screen.cursorColumn);
    if (screen.cursorVisible) p.showCursor(true);
    drawn.shown.content = ShownView::Content::Console;
  }
  drawn.bytes = std::move(p.out);
  drawn.shown.cursorShown = p.cursorShown;
  drawn.shown.pen = p.pen;
  return drawn;
}

std::string closingBytes(const TerminalCapabilities& caps, int rows) {
  std::string out = caps[Cap::ResetStyle] + caps[Cap::ShowCursor];
  // The shell goes on from the bottom row, cleared in its own colours,
  // wherever the terminal does not give its own screen back: no alternate
  // screen in the description, or one the terminal leaves undone (GNU
  // screen's default). Leaving the alternate screen then puts the shell's
  // screen and cursor back over it.
  if (!caps[Cap::CursorAddress].empty()) out += cursorTo(caps, rows, 1) + caps[Cap::EraseLine];
  out += caps[Cap::LeaveScreen];
  return out;
}

}  // namespace terminal
