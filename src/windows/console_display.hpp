// The console drawn on a Windows console, in a screen buffer of its own:
// the user's buffer, its contents, cursor and modes are left untouched and
// shown again when the tool ends.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/platform.hpp"

namespace windows {

// The Win32 attribute of a console attribute byte. The 16 colours have the
// same numbers on both (blue 1, green 2, red 4, bright 8); bit 7 is blink
// on the PC and a bright background on Win32, so it is dropped.
WORD win32Attribute(std::uint8_t attribute);

// The cells of rows first..last (1..25) of the screen as Win32 cells.
std::vector<CHAR_INFO> win32Cells(const console::Screen& screen, int first, int last);

class ConsoleDisplay final : public console::Display {
public:
  // `output` is the console's active screen buffer (CONOUT$), left open by
  // the caller for as long as the display lives.
  explicit ConsoleDisplay(HANDLE output);
  ~ConsoleDisplay() override;
  ConsoleDisplay(const ConsoleDisplay&) = delete;
  ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

  void present(const console::Screen& screen) override;
  void presentChanged(const console::Screen& screen, console::RowSet changedRows) override;
  // Creates the tool's buffer and makes it the active one.
  void enterTextMode() override;
  // Shows the user's buffer again; safe to call more than once.
  void restoreStartMode() override;

  // The window changed size: the screen is drawn anew, or the notice shown
  // while it is smaller than 80 × 25.
  void resized();

private:
  // Fits the buffer to the window; true when the buffer or its window was
  // not as last set.
  bool fitWindow();
  void drawNotice();
  void drawRows(const console::Screen& screen, int first, int last);
  void placeCursor(const console::Screen& screen);

  HANDLE user_;
  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  std::optional<console::Screen> shown_;   // what the buffer holds, once drawn
  std::optional<console::Screen> latest_;  // the last screen presented
  bool tooSmall_ = false;
  COORD window_{80, 25};
  DWORD cursorSize_ = 25;  // percent of the cell
  bool cursorVisible_ = false;
  bool cursorKnown_ = false;
  COORD cursorAt_{0, 0};
};

}  // namespace windows
