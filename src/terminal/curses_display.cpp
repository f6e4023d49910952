#include "terminal/curses_display.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cp437.hpp"
#include "terminal/signals.hpp"

// The terminal description header names its capabilities as macros: it
// comes last, and the names used here are freed again.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#undef bell
#undef tone
#undef hangup

namespace terminal {
namespace {

// What a crash handler writes to leave the alternate screen with the cursor
// shown and the renditions reset: terminal description strings, copied at
// start so the handler only calls write().
std::array<char, 256> gRestoreBytes{};
std::size_t gRestoreLength = 0;

// A string capability of the current terminal description, or nullptr when
// it has none (the library answers (char*)-1 for a name that is no string).
const char* capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1 || value[0] == '\0') return nullptr;
  return value;
}

void appendCapability(const char* name) {
  const char* value = capability(name);
  if (value == nullptr) return;
  const std::size_t length = std::strlen(value);
  if (gRestoreLength + length > gRestoreBytes.size()) return;
  std::memcpy(gRestoreBytes.data() + gRestoreLength, value, length);
  gRestoreLength += length;
}

void restoreAfterCrash() {
  if (gRestoreLength > 0) {
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, gRestoreBytes.data(), gRestoreLength);
  }
  TtyMode::restoreFromSignal();
}

bool colourDisabled() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && noColour[0] != '\0';
}

// Curses ends every update in pair 0 with no attributes, so a cell in any
// other rendition costs a colour change before it and a reset after it (35
// bytes for one echoed digit on xterm). Typed keys are the output that comes
// one update at a time, and the fields are typed in light green on black:
// those colours are made pair 0, and an echo is then the character alone.
constexpr std::uint8_t kEchoAttribute = 0x0A;

// Key capabilities and the PC scan codes of their keys. Function keys 13 to
// 24 are the shifted function keys on the usual descriptions.
struct KeyCapability {
  const char* name;
  std::uint8_t scan;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71}, {"kend", 79},  {"kpp", 73},
    {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},
    {"kf5", 63},   {"kf6", 64},   {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kf11", 133},
    {"kf12", 134}, {"kf13", 84},  {"kf14", 85},  {"kf15", 86},  {"kf16", 87},  {"kf17", 88},  {"kf18", 89},
    {"kf19", 90},  {"kf20", 91},  {"kf21", 92},  {"kf22", 93},  {"kf23", 135}, {"kf24", 136},
};

}  // namespace

TerminalCheck checkTerminal() {
  TerminalCheck check;
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') {
    check.why =
        "TERM n'est pas d\xc3\xa9"
        "fini";
    return check;
  }
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) {
    check.why = std::string("type de terminal \xc2\xab ") + term + " \xc2\xbb inconnu";
    return check;
  }
  check.usable = capability("cup") != nullptr;
  if (!check.usable) {
    check.why = std::string("le terminal \xc2\xab ") + term + " \xc2\xbb ne sait pas placer le curseur";
  }
  for (const KeyCapability& key : kKeyCapabilities) {
    if (const char* bytes = capability(key.name)) check.keys.emplace_back(bytes, console::Key{0, key.scan});
  }
  del_curterm(cur_term);
  return check;
}

CursesDisplay::CursesDisplay(TtyMode& tty, bool unicode) : tty_(tty), unicode_(unicode) {}

CursesDisplay::~CursesDisplay() {
  stop();
  if (screen_ != nullptr) delscreen(static_cast<SCREEN*>(screen_));
}

void CursesDisplay::start() {
  if (!started_) {
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return;
    screen_ = screen;
    started_ = true;
    noecho();
    nonl();
    cbreak();
    intrflush(stdscr, FALSE);
    typeahead(-1);  // never cut an update short because keys are waiting
    leaveok(stdscr, FALSE);

    depth_ = ColourDepth::Monochrome;
    if (!colourDisabled() && has_colors() && start_color() == OK) {
      if (COLORS >= 16 && COLOR_PAIRS >= 128) {
        depth_ = ColourDepth::Sixteen;
      } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        depth_ = ColourDepth::Eight;
      }
      if (depth_ == ColourDepth::Monochrome) {
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      } else {
        const CellStyle echo = styleFor(kEchoAttribute, depth_);
        pairZero_ = echo.foreground * 8 + echo.background;
        assume_default_colors(echo.foreground, echo.background);
      }
      const int foregrounds = depth_ == ColourDepth::Sixteen ? 16 : 8;
      if (depth_ != ColourDepth::Monochrome) {
        for (int fg = 0; fg < foregrounds; ++fg) {
          for (int bg = 0; bg < 8; ++bg) {
            CellStyle style;
            style.foreground = fg;
            style.background = bg;
            const short pair = pairFor(style);
            if (pair != 0) init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
          }
        }
      }
    }
    gRestoreLength = 0;
    appendCapability("sgr0");
    appendCapability("cnorm");
    appendCapability("rmcup");
  } else {
    refresh();  // back from endwin: curses sets its modes and screen again
  }
  tty_.applyRaw();
  def_prog_mode();
  setCrashRestorer(restoreAfterCrash);
  active_ = true;
  resized();
}

void CursesDisplay::stop() {
  if (!active_) return;
  active_ = false;
  curs_set(1);
  endwin();
  tty_.restore();
  setCrashRestorer(nullptr);
}

void CursesDisplay::enterTextMode() { start(); }

void CursesDisplay::restoreStartMode() { stop(); }

void CursesDisplay::suspend() { stop(); }

void CursesDisplay::resumed() {
  if (!started_ || active_) return;
  start();
}

void CursesDisplay::ringBell() {
  if (active_) beep();
}

// Pair numbers: one per foreground and background, foreground × 8 +
// background, except that the echo colours are pair 0 (given to curses by
// assume_default_colors()) and black on black takes their number instead.
short CursesDisplay::pairFor(const CellStyle& style) const {
  if (style.foreground < 0 || style.background < 0) return 0;
  const int number = style.foreground * 8 + style.background;
  if (number == pairZero_) return 0;
  return static_cast<short>(number == 0 ? pairZero_ : number);
}

void CursesDisplay::drawCell(int row, int column, const console::Cell& cell) {
  const CellStyle style = styleFor(cell.attribute, depth_);
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.underline) attributes |= A_UNDERLINE;
  if (style.reverse) attributes |= A_REVERSE;
  std::uint8_t code = cell.code;
  if (style.invisible) code = ' ';
  cchar_t shown{};
  if (unicode_) {
    const wchar_t text[2] = {static_cast<wchar_t>(console::cp437ToUnicode(code)), L'\0'};
    setcchar(&shown, text, attributes, pairFor(style), nullptr);
  } else {
    const wchar_t text[2] = {static_cast<wchar_t>(console::cp437ToAscii(code)), L'\0'};
    setcchar(&shown, text, attributes, pairFor(style), nullptr);
  }
  mvadd_wch(row - 1, column - 1, &shown);
}

void CursesDisplay::drawNotice() {
  erase();
  const char* lines[] = {
      unicode_ ? "Fen\xc3\xaatre trop petite." : "Fenetre trop petite.",
      unicode_ ? "Il faut 80 colonnes \xc3\x97 25 lignes." : "Il faut 80 colonnes x 25 lignes.",
  };
  char size[64];
  std::snprintf(size, sizeof size, unicode_ ? "Actuellement : %d \xc3\x97 %d." : "Actuellement : %d x %d.", COLS,
                LINES);
  // In the console's light grey on black, as pair 0 holds the echo colours.
  attr_set(A_NORMAL, pairFor(styleFor(console::kDefaultAttribute, depth_)), nullptr);
  int row = 0;
  for (const char* line : lines) {
    if (row < LINES) mvaddnstr(row++, 0, line, COLS);
  }
  if (row < LINES) mvaddnstr(row, 0, size, COLS);
  attr_set(A_NORMAL, 0, nullptr);
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesDisplay::resized() {
  if (!active_) return;
  // Our own SIGWINCH handler replaces the library's, so ask the size here.
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  tooSmall_ = LINES < console::kRows || COLS < console::kColumns;
  redrawAll();
}

void CursesDisplay::redrawAll() {
  clearok(curscr, TRUE);
  erase();
  fullRedraw_ = true;
  present(last_);
}

void CursesDisplay::present(const console::Screen& screen) {
  last_ = screen;
  if (!active_) return;
  if (tooSmall_) {
    drawNotice();
    return;
  }
  std::size_t index = 0;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column, ++index) {
      const console::Cell& cell = screen.cells[index];
      if (fullRedraw_ || drawn_[index] != cell) {
        drawCell(row, column, cell);
        drawn_[index] = cell;
      }
    }
  }
  fullRedraw_ = false;
  if (screen.cursorVisible) {
    curs_set(1);
    move(screen.cursorRow - 1, screen.cursorColumn - 1);
  } else {
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace terminal
