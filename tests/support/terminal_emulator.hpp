// A terminal emulator that reads a program's output as a real terminal of
// the same size shows it: every cell with its character and rendition, the
// cursor, the alternate screen. What the emulator answers to a query goes
// back to the program as a terminal's answer would.
#pragma once

#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace testsupport {

// A colour as the terminal holds it.
struct TermColour {
  enum class Kind { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  int index = -1;  // palette index when Indexed
  bool operator==(const TermColour&) const = default;
};

// The console's colour numbers, as Cell::consoleForeground() gives them.
enum ConsoleColour : int {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};

// One cell of the terminal's screen.
struct Cell {
  char32_t ch = U' ';  // an empty cell reads as a blank
  TermColour fg;
  TermColour bg;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  bool blink = false;

  // The console colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red,
  // 5 magenta, 6 brown, 7 light grey, 8 to 15 their light forms) that the
  // foreground shows: the terminal palette orders the eight base colours
  // differently (1 red, 4 blue, 3 brown, 6 cyan), and an 8-colour terminal
  // shows the light forms as bold. -1 for a default or RGB colour.
  int consoleForeground() const;
  // The console colour number of the background, -1 for a default or RGB one.
  int consoleBackground() const;
};

struct Cursor {
  int row = 1;  // 1-based
  int col = 1;
  bool visible = true;
};

class TerminalEmulator {
public:
  // An emulator of `rows` × `cols` whose answers are written to `answerFd`
  // (the master side of the program's pseudo-terminal).
  TerminalEmulator(int rows, int cols, int answerFd);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  // Takes in bytes the program wrote.
  void feed(std::string_view bytes);
  // Takes a new size, as a terminal window does.
  void resize(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // The cell at (row, col), 1-based; a blank default cell outside the screen.
  Cell cell(int row, int col) const;
  Cursor cursor() const;
  bool altScreen() const { return altScreen_; }

private:
  friend struct EmulatorHooks;

  int rows_;
  int cols_;
  int answerFd_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
};

}  // namespace testsupport
