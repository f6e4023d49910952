// Drawing as a pure function: from what the terminal shows and what it is
// to show, the bytes that take it there. No input or output, no state kept
// between calls: the caller keeps the view shown and sends the bytes.
#pragma once

#include <optional>
#include <string>

#include "platform/screen.hpp"
#include "terminal/cell_style.hpp"
#include "terminal/terminal_capabilities.hpp"

namespace terminal {

// A view: the console's screen on a terminal of this size. On a larger
// terminal the console sits at the top left, with the terminal's own
// colours around it; on a smaller one a notice says the size it needs.
struct TerminalView {
  console::Screen screen;
  int rows = console::kRows;
  int columns = console::kColumns;
};

// What the bytes sent so far have left on the terminal.
struct ShownView {
  enum class Content {
    Unknown,  // nothing known: the next view is drawn whole
    Console,  // view.screen is shown, and the cursor stands at its cursor
    Notice,   // the notice for a terminal of view's size
  };
  Content content = Content::Unknown;
  TerminalView view;
  bool cursorShown = true;
  std::optional<CellStyle> pen;  // the rendition the terminal writes with, when known
};

struct DrawnView {
  std::string bytes;
  ShownView shown;  // once the terminal has taken the bytes
};

// The bytes that turn the view `shown` into `wanted`; none when it already
// is. Never more than the capabilities allow, and none for cells already
// right.
DrawnView drawFrame(const TerminalCapabilities& caps, const ShownView& shown, const TerminalView& wanted);

// The bytes that give the terminal back at the end, on a terminal of
// `rows` rows: the renditions reset, the cursor shown, the cursor on the
// bottom row, cleared, and the alternate screen left.
std::string closingBytes(const TerminalCapabilities& caps, int rows);

}  // namespace terminal
