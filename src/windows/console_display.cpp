/*
 * Shows the console's 25 rows of 80 cells in a screen buffer of its own, so the user's buffer
 * stays untouched and returns when text mode ends. Each frame is compared with a copy of what the
 * buffer holds, and one band of rows is written. Dropping that copy is how other steps force a
 * full redraw: leaving text mode, a changed window, the notice for a small one. The latest frame
 * is kept even while nothing can be drawn, so a resize can show it.
 */
#include "windows/console_display.hpp"

#include <string>

#include "platform/cp437.hpp"
#include "platform/glyph_text.hpp"
#include "streams/output_windows.hpp"

namespace windows {

using console::kColumns;
using console::kRows;

// The low seven bits pass through unchanged and bit 7 is dropped, since Win32 would take it as a
// bright background: 0x9E becomes 0x1E.
WORD win32Attribute(std::uint8_t attribute) { return static_cast<WORD>(attribute & 0x7F); }

// Rows count from 1 and both ends are included; cells go row after row, as WriteConsoleOutputW
// reads them. Rows 3 to 5 give 3 × 80 = 240 cells.
std::vector<CHAR_INFO> win32Cells(const console::Screen& screen, int first, int last) {
  std::vector<CHAR_INFO> cells;
  cells.reserve(static_cast<std::size_t>(last - first + 1) * kColumns);
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const console::Cell& cell = screen.at(row, column);
      CHAR_INFO out{};
      // Every code page 437 glyph lies in the Basic Multilingual Plane.
      out.Char.UnicodeChar = static_cast<WCHAR>(console::cp437ToUnicode(cell.code));
      out.Attributes = win32Attribute(cell.attribute);
      cells.push_back(out);
    }
  }
  return cells;
}

// The user's handle is only borrowed: nothing here closes it.
ConsoleDisplay::ConsoleDisplay(HANDLE output) : user_(output) {}

ConsoleDisplay::~ConsoleDisplay() { restoreStartMode(); }

// Does nothing when already in text mode. If no buffer can be made, the handle stays invalid, and
// later frames are remembered but not drawn.
void ConsoleDisplay::enterTextMode() {
  if (buffer_ != INVALID_HANDLE_VALUE) return;
  buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer_ == INVALID_HANDLE_VALUE) return;
  // Characters written are placed, never interpreted: no line wrapping, no
  // control sequences.
  SetConsoleMode(buffer_, 0);
  SetConsoleActiveScreenBuffer(buffer_);
  // The cursor keeps the shape the user's buffer has.
  CONSOLE_CURSOR_INFO user{};
  if (GetConsoleCursorInfo(user_, &user) != 0 && user.dwSize >= 1 && user.dwSize <= 100) cursorSize_ = user.dwSize;
  CONSOLE_CURSOR_INFO hidden{cursorSize_, FALSE};
  SetConsoleCursorInfo(buffer_, &hidden);
  cursorVisible_ = false;
  cursorKnown_ = true;
  // Forgets the size of an earlier buffer, so that fitWindow() compares with nothing stale.
  window_ = COORD{0, 0};
  fitWindow();
}

// The user's buffer is made active before the other is closed. The copy of the shown frame goes
// too, because the next buffer starts blank and needs every row.
void ConsoleDisplay::restoreStartMode() {
  if (buffer_ == INVALID_HANDLE_VALUE) return;
  SetConsoleActiveScreenBuffer(user_);
  CloseHandle(buffer_);
  buffer_ = INVALID_HANDLE_VALUE;
  shown_.reset();
}

// The buffer made exactly as large as the window, so that it has no
// scroll bars, and the window enlarged to 80 × 25 where the screen allows.
// Only what differs is changed: each change sends a size event of its own,
// which comes back here and then finds nothing to do.
bool ConsoleDisplay::fitWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(buffer_, &info) == 0) return false;
  SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  // Anything other than what was set last time may have cost cells.
  const bool changed = width != window_.X || height != window_.Y || info.dwSize.X != window_.X ||
                       info.dwSize.Y != window_.Y || info.srWindow.Left != 0 || info.srWindow.Top != 0;
  if (width < kColumns || height < kRows) {
    const COORD largest = GetLargestConsoleWindowSize(buffer_);
    if (largest.X >= kColumns && largest.Y >= kRows) {
      // Each side grows only if it is short: a 100 × 20 window becomes 100 × 25.
      const COORD size{std::max<SHORT>(width, kColumns), std::max<SHORT>(height, kRows)};
      // The buffer first grows, then the window may follow it.
      SetConsoleScreenBufferSize(buffer_, COORD{std::max(size.X, info.dwSize.X), std::max(size.Y, info.dwSize.Y)});
      const SMALL_RECT window{0, 0, static_cast<SHORT>(size.X - 1), static_cast<SHORT>(size.Y - 1)};
      if (SetConsoleWindowInfo(buffer_, TRUE, &window) != 0) {
        width = size.X;
        height = size.Y;
      }
    }
  }
  const bool moved = info.srWindow.Left != 0 || info.srWindow.Top != 0;
  // These are still the sizes read at the top, before any growth. With a 100 × 20 window on a 100
  // × 300 buffer, 300 differs from the new height 25, so the buffer is cut to 100 × 25.
  if (moved || info.dwSize.X != width || info.dwSize.Y != height) {
    // Then the buffer shrinks to the window (it may not be smaller).
    const SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    SetConsoleWindowInfo(buffer_, TRUE, &window);
    SetConsoleScreenBufferSize(buffer_, COORD{width, height});
  }
  window_ = COORD{width, height};
  tooSmall_ = width < kColumns || height < kRows;
  return changed;
}

void ConsoleDisplay::resized() {
  if (buffer_ == INVALID_HANDLE_VALUE) return;
  if (!fitWindow()) return;
  shown_.reset();
  cursorKnown_ = false;
  // The argument is the stored frame itself, so presentChanged() must not clear latest_ before it
  // has finished with the screen.
  if (latest_) present(*latest_);
}

void ConsoleDisplay::present(const console::Screen& screen) { presentChanged(screen, console::kAllRows); }

// The row set is a promise from the caller: a changed row left out may stay undrawn. It still
// differs from shown_, so it is found once a later call names it. With no shown_, the set is
// ignored.
void ConsoleDisplay::presentChanged(const console::Screen& screen, console::RowSet changedRows) {
  latest_ = screen;
  if (buffer_ == INVALID_HANDLE_VALUE) return;
  if (tooSmall_) {
    drawNotice();
    return;
  }
  // The rows that differ from what the buffer holds, as one band: a single
  // WriteConsoleOutputW covers it.
  int first = 0;
  int last = 0;
  // If only rows 3 and 20 differ, first is 3 and last is 20, and the 18 rows between and including
  // them are written.
  for (int row = 1; row <= kRows; ++row) {
    if (shown_ && (changedRows & console::rowBit(row)) == 0) continue;
    bool differs = !shown_;
    for (int column = 1; !differs && column <= kColumns; ++column) {
      differs = screen.at(row, column) != shown_->at(row, column);
    }
    if (!differs) continue;
    if (first == 0) first = row;
    last = row;
  }
  if (first != 0) drawRows(screen, first, last);
  // Without a copy every row counted as different, so the whole screen has just been written and
  // can be recorded whole. Otherwise only the band is recorded, leaving skipped rows as the buffer
  // has them.
  if (!shown_) shown_ = screen;
  for (int row = first; first != 0 && row <= last; ++row) {
    for (int column = 1; column <= kColumns; ++column) shown_->at(row, column) = screen.at(row, column);
  }
  placeCursor(screen);
}

void ConsoleDisplay::drawRows(const console::Screen& screen, int first, int last) {
  const std::vector<CHAR_INFO> cells = win32Cells(screen, first, last);
  const COORD size{static_cast<SHORT>(kColumns), static_cast<SHORT>(last - first + 1)};
  // The region counts from 0 and includes its last row and column: rows 3 to 5 become 2 to 4.
  SMALL_RECT region{0, static_cast<SHORT>(first - 1), static_cast<SHORT>(kColumns - 1), static_cast<SHORT>(last - 1)};
  WriteConsoleOutputW(buffer_, cells.data(), size, COORD{0, 0}, &region);
}

void ConsoleDisplay::placeCursor(const console::Screen& screen) {
  const COORD at{static_cast<SHORT>(screen.cursorColumn - 1), static_cast<SHORT>(screen.cursorRow - 1)};
  // The move comes before the cursor is made visible, so it does not appear at its old place
  // first.
  if (screen.cursorVisible && (!cursorKnown_ || at.X != cursorAt_.X || at.Y != cursorAt_.Y)) {
    SetConsoleCursorPosition(buffer_, at);
    cursorAt_ = at;
  }
  if (!cursorKnown_ || screen.cursorVisible != cursorVisible_) {
    CONSOLE_CURSOR_INFO info{cursorSize_, screen.cursorVisible ? TRUE : FALSE};
    SetConsoleCursorInfo(buffer_, &info);
    cursorVisible_ = screen.cursorVisible;
  }
  cursorKnown_ = true;
}

void ConsoleDisplay::drawNotice() {
  const int width = window_.X;
  const int height = window_.Y;
  const auto notice = console::smallWindowNotice(width, height, true);
  // One cell for each place in the window, so the blanks also wipe whatever part of a frame was
  // there.
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (CHAR_INFO& cell : cells) {
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = console::kDefaultAttribute;
  }
  // A window of two rows gets the first two lines, and a line longer than the width is cut.
  for (int row = 0; row < 3 && row < height; ++row) {
    const std::wstring line = streams::toWide(notice[static_cast<std::size_t>(row)]);
    for (int column = 0; column < width && column < static_cast<int>(line.size()); ++column) {
      cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)]
          .Char.UnicodeChar = line[static_cast<std::size_t>(column)];
    }
  }
  SMALL_RECT region{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  WriteConsoleOutputW(buffer_, cells.data(), window_, COORD{0, 0}, &region);
  CONSOLE_CURSOR_INFO hidden{cursorSize_, FALSE};
  SetConsoleCursorInfo(buffer_, &hidden);
  cursorVisible_ = false;
  // The notice has overwritten the frame, so the first one presented after the window is large
  // enough is drawn whole.
  shown_.reset();
}

}  // namespace windows
