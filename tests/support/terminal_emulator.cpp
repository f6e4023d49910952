#include "support/terminal_emulator.hpp"

#include <unistd.h>
#include <vterm.h>

#include <cstdint>

namespace testsupport {

namespace {

TermColour colourOf(const VTermColor& c, bool isForeground) {
  if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    return {TermColour::Kind::Default, -1};
  }
  if (VTERM_COLOR_IS_INDEXED(&c)) return {TermColour::Kind::Indexed, c.indexed.idx};
  return {TermColour::Kind::Rgb, -1};
}

// Terminal palette index of a base colour -> console colour number, and
// back (the mapping is its own inverse).
constexpr int kConsoleOfPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int consoleColour(const TermColour& colour, bool brightenedByBold) {
  if (colour.kind != TermColour::Kind::Indexed || colour.index >= 16) return -1;
  int base = kConsoleOfPalette[colour.index % 8];
  bool light = colour.index >= 8 || brightenedByBold;
  return light ? base + 8 : base;
}

}  // namespace

int Cell::consoleForeground() const { return consoleColour(fg, bold); }
int Cell::consoleBackground() const { return consoleColour(bg, false); }

// The emulator's hooks into libvterm.
struct EmulatorHooks {
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* terminal = static_cast<TerminalEmulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) terminal->altScreen_ = value->boolean != 0;
    return 1;
  }

  // Answers to the program's queries go back to it, as a real terminal
  // sends them.
  static void answer(const char* bytes, size_t length, void* user) {
    const int fd = static_cast<TerminalEmulator*>(user)->answerFd_;
    while (length > 0) {
      const ssize_t written = write(fd, bytes, length);
      if (written <= 0) return;
      bytes += written;
      length -= static_cast<size_t>(written);
    }
  }

  static constexpr VTermScreenCallbacks kScreen = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &setTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
};

TerminalEmulator::TerminalEmulator(int rows, int cols, int answerFd)
    : rows_(rows), cols_(cols), answerFd_(answerFd), vt_(vterm_new(rows, cols)) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &EmulatorHooks::answer, this);
  state_ = vterm_obtain_state(vt_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &EmulatorHooks::kScreen, this);
  vterm_screen_reset(screen_, 1);
}

TerminalEmulator::~TerminalEmulator() { vterm_free(vt_); }

void TerminalEmulator::feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void TerminalEmulator::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

Cell TerminalEmulator::cell(int row, int col) const {
  Cell out;
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return out;
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  if (c.chars[0] != 0 && c.chars[0] != static_cast<std::uint32_t>(-1)) out.ch = c.chars[0];
  out.fg = colourOf(c.fg, true);
  out.bg = colourOf(c.bg, false);
  out.bold = c.attrs.bold != 0;
  out.reverse = c.attrs.reverse != 0;
  out.underline = c.attrs.underline != 0;
  out.blink = c.attrs.blink != 0;
  return out;
}

Cursor TerminalEmulator::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.row + 1, pos.col + 1, cursorVisible_};
}

}  // namespace testsupport
