#include "terminal/curses_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "terminal/own_terminal.hpp"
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
int gRestoreFd = STDOUT_FILENO;

// A string capability of the current terminal description, or nullptr when
// it has none (the library answers (char*)-1 for a name that is no string).
const char* capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1 || value[0] == '\0') return nullptr;
  return value;
}

// tputs() hands its bytes to a function of one character: they are
// gathered here (padding is dropped or turned into pad characters by it).
std::string* gSink = nullptr;
int putByte(int c) {
  gSink->push_back(static_cast<char>(c));
  return c;
}

// The bytes of a capability string as the terminal is to receive them.
std::string expand(const char* value) {
  std::string out;
  if (value == nullptr) return out;
  gSink = &out;
  tputs(value, 1, putByte);
  gSink = nullptr;
  return out;
}

std::string expand(const char* cap, int a) { return cap == nullptr ? std::string() : expand(tiparm(cap, a)); }
std::string expand(const char* cap, int a, int b) { return cap == nullptr ? std::string() : expand(tiparm(cap, a, b)); }

// The capabilities the display uses, read once from the loaded description.
struct Capabilities {
  const char* cup = nullptr;
  const char* cuf = nullptr;
  const char* cub = nullptr;
  const char* hpa = nullptr;
  const char* ech = nullptr;
  const char* rep = nullptr;
  const char* setaf = nullptr;
  const char* setab = nullptr;
  std::string civis, cnorm, smcup, rmcup, sgr0, bold, blink, smul, rev, clear, el, ed, cr, cud1, cuf1, cub1, home, bel;
  // What follows the character in rep's expansion, when rep repeats the
  // character written just before (so it can repeat a multi-byte glyph).
  bool repeatsPrevious = false;
  bool autoMargins = false;      // am: writing the last column wraps
  bool lateWrap = false;         // xenl: ... only at the next character
  bool backColourErase = false;  // bce: erasing fills with the current background
  int colours = 0;
  int pairs = 0;
  int lines = 0;
  int cols = 0;
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
};
Capabilities gCaps;

// The parametrised strings the display sends, each expanded once: formatting
// them anew for every cursor move costs more than the rest of an update. A
// slot holds a short expansion in place (the tables stay untouched memory
// until used); a longer one is made every time.
struct ExpansionSlot {
  enum : std::uint8_t { kUnknown, kKept, kTooLong };
  std::uint8_t state = kUnknown;
  std::uint8_t length = 0;
  std::array<char, 14> bytes{};
};
struct Expansions {
  std::array<ExpansionSlot, console::kCellCount> cup;                        // by cell of the console
  std::array<ExpansionSlot, console::kColumns + 1> cuf, cub, hpa, ech, rep;  // by count or column
};
Expansions gExpanded;
bool gExpandedUsed = false;

template <typename Make>
std::string expandedOnce(ExpansionSlot& slot, Make make) {
  if (slot.state == ExpansionSlot::kKept) return std::string(slot.bytes.data(), slot.length);
  std::string value = make();
  if (slot.state == ExpansionSlot::kUnknown) {
    gExpandedUsed = true;
    if (value.size() <= slot.bytes.size()) {
      std::copy(value.begin(), value.end(), slot.bytes.begin());
      slot.length = static_cast<std::uint8_t>(value.size());
      slot.state = ExpansionSlot::kKept;
    } else {
      slot.state = ExpansionSlot::kTooLong;
    }
  }
  return value;
}

// Counts and columns of the console index the small tables; anything else
// (a larger terminal) is expanded every time.
template <typename Make>
std::string expandedOnce(std::array<ExpansionSlot, console::kColumns + 1>& table, int index, Make make) {
  if (index < 0 || index > console::kColumns) return make();
  return expandedOnce(table[static_cast<std::size_t>(index)], make);
}

void loadCapabilities() {
  Capabilities c;
  c.cup = capability("cup");
  c.cuf = capability("cuf");
  c.cub = capability("cub");
  c.hpa = capability("hpa");
  c.ech = capability("ech");
  c.rep = capability("rep");
  c.setaf = capability("setaf");
  c.setab = capability("setab");
  c.civis = expand(capability("civis"));
  c.cnorm = expand(capability("cnorm"));
  c.smcup = expand(capability("smcup"));
  c.rmcup = expand(capability("rmcup"));
  c.sgr0 = expand(capability("sgr0"));
  c.bold = expand(capability("bold"));
  c.blink = expand(capability("blink"));
  c.smul = expand(capability("smul"));
  c.rev = expand(capability("rev"));
  c.clear = expand(capability("clear"));
  c.el = expand(capability("el"));
  c.ed = expand(capability("ed"));
  c.cr = expand(capability("cr"));
  c.cud1 = expand(capability("cud1"));
  c.cuf1 = expand(capability("cuf1"));
  c.cub1 = expand(capability("cub1"));
  c.home = expand(capability("home"));
  c.bel = expand(capability("bel"));
  if (c.rep != nullptr) {
    const std::string sample = expand(c.rep, 'x', 5);
    c.repeatsPrevious = sample.size() > 1 && sample[0] == 'x' && sample.find('x', 1) == std::string::npos;
  }
  c.autoMargins = tigetflag("am") > 0;
  c.lateWrap = tigetflag("xenl") > 0;
  c.backColourErase = tigetflag("bce") > 0;
  c.colours = std::max(tigetnum("colors"), 0);
  c.pairs = std::max(tigetnum("pairs"), 0);
  c.lines = tigetnum("lines");
  c.cols = tigetnum("cols");
  for (int i = 0; i < 16 && c.setaf != nullptr && i < c.colours; ++i) {
    c.foreground[static_cast<std::size_t>(i)] = expand(c.setaf, i);
  }
  for (int i = 0; i < 8 && c.setab != nullptr && i < c.colours; ++i) {
    c.background[static_cast<std::size_t>(i)] = expand(c.setab, i);
  }
  gCaps = std::move(c);
  if (gExpandedUsed) {
    gExpanded = Expansions{};
    gExpandedUsed = false;
  }
}

void restoreAfterCrash() {
  if (gRestoreLength > 0) {
    [[maybe_unused]] const ssize_t n = write(gRestoreFd, gRestoreBytes.data(), gRestoreLength);
  }
  TtyMode::restoreFromSignal();
}

void setRestoreBytes(const std::string& bytes) {
  gRestoreLength = std::min(bytes.size(), gRestoreBytes.size());
  std::memcpy(gRestoreBytes.data(), bytes.data(), gRestoreLength);
}

bool colourDisabled() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && noColour[0] != '\0';
}

// The colours around the console and under the size notice: those of the
// echoed keys, light green on black (plain, without bold, on 8 colours).
constexpr std::uint8_t kOutsideAttribute = 0x0A;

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

// The descriptions tried, in order, for a terminal whose TERM is unset or
// unknown: every terminal emulator in use understands ANSI.
constexpr const char* kFallbackTerms[] = {"ansi", "vt100"};

bool load(const char* term) {
  int error = 0;
  return setupterm(term, STDOUT_FILENO, &error) == OK;
}

std::size_t cellIndex(int row, int column) {
  return static_cast<std::size_t>(row - 1) * std::size_t{console::kColumns} + static_cast<std::size_t>(column - 1);
}

// A style as a pen: what the terminal is told, without the monochrome
// console's invisibility (an invisible cell is written as a blank).
CellStyle penOf(CellStyle style) {
  style.invisible = false;
  return style;
}

bool hasAttributes(const CellStyle& s) { return s.bold || s.blink || s.underline || s.reverse; }

void appendRepeated(std::string& out, const std::string& piece, int times) {
  for (int i = 0; i < times; ++i) out += piece;
}

}  // namespace

TerminalCheck checkTerminal() {
  // The size comes from the terminal itself, never from LINES and COLUMNS.
  use_env(FALSE);
  TerminalCheck check;
  const char* term = std::getenv("TERM");
  bool loaded = false;
  if (term == nullptr || term[0] == '\0') {
    check.notice =
        "TERM n'est pas d\xc3\xa9"
        "fini";
  } else if (load(term)) {
    loaded = true;
    check.term = term;
  } else {
    check.notice = std::string("type de terminal \xc2\xab ") + term + " \xc2\xbb inconnu";
  }
  if (!loaded) {
    for (const char* fallback : kFallbackTerms) {
      if (load(fallback)) {
        loaded = true;
        check.term = fallback;
        check.notice += std::string(" ; affichage avec la description \xc2\xab ") + fallback + " \xc2\xbb";
        break;
      }
    }
  }
  if (!loaded) {
    check.notice += " ; affichage ligne \xc3\xa0 ligne";
    return check;
  }
  if (capability("cup") != nullptr) {
    check.kind = TerminalCheck::Kind::Screen;
  } else {
    check.notice = "le terminal \xc2\xab " + check.term +
                   " \xc2\xbb ne sait pas placer le curseur ; affichage ligne \xc3\xa0 ligne";
  }
  for (const KeyCapability& key : kKeyCapabilities) {
    if (const char* bytes = capability(key.name)) check.keys.emplace_back(bytes, console::Key{0, key.scan});
  }
  loadCapabilities();
  return check;
}

CursesDisplay::CursesDisplay(TtyMode& tty, bool unicode, int outputFd)
    : tty_(tty), unicode_(unicode), outputFd_(outputFd) {
  depth_ = ColourDepth::Monochrome;
  if (!colourDisabled() && gCaps.setaf != nullptr && gCaps.setab != nullptr) {
    if (gCaps.colours >= 16 && gCaps.pairs >= 128) {
      depth_ = ColourDepth::Sixteen;
    } else if (gCaps.colours >= 8 && gCaps.pairs >= 64) {
      depth_ = ColourDepth::Eight;
    }
  }
  baseStyle_ = penOf(styleFor(console::kDefaultAttribute, depth_));
  outsideStyle_ = CellStyle{};
  if (depth_ != ColourDepth::Monochrome) {
    const CellStyle echo = styleFor(kOutsideAttribute, depth_);
    outsideStyle_.foreground = echo.foreground;
    outsideStyle_.background = echo.background;
  }
  last_.cells.fill(console::Cell{' ', console::kDefaultAttribute});
}

CursesDisplay::~CursesDisplay() { stop(); }

void CursesDisplay::start() {
  if (active_) return;
  // A descriptor of our own on the terminal, so that writes can be made
  // without blocking while the shell's shared one is left as it is.
  fd_ = outputFd_;
  ownFd_ = false;
  if (const int own = openOwnTerminal(outputFd_, O_WRONLY | O_NONBLOCK); own >= 0) {
    fd_ = own;
    ownFd_ = true;
  }
  termios settings{};
  onlcr_ = tcgetattr(outputFd_, &settings) == 0 && (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
  tty_.applyRaw();
  gRestoreFd = fd_;
  setRestoreBytes(gCaps.sgr0 + gCaps.cnorm + gCaps.rmcup);
  setCrashRestorer(restoreAfterCrash);
  active_ = true;
  altScreen_ = false;
  screenValid_ = false;
  noticeShown_ = false;
  cursorKnown_ = false;
  penKnown_ = false;
  querySize();
}

void CursesDisplay::stop() {
  if (!active_) return;
  if (dirty_) {
    flushBlocking();
    update();
  }
  std::string out;
  if (haveScreen_ && !noticeShown_) {
    placeCursor(out);
  }
  out += gCaps.sgr0;
  penKnown_ = false;
  if (!cursorShown_) out += gCaps.cnorm;
  cursorShown_ = true;
  if (altScreen_ && !gCaps.rmcup.empty()) {
    out += gCaps.rmcup;
  } else if (gCaps.cup != nullptr) {
    // No screen to go back to: the shell goes on from the bottom row,
    // cleared in its own colours.
    out += expand(gCaps.cup, rows_ - 1, 0);
    out += gCaps.el;
  }
  altScreen_ = false;
  send(std::move(out));
  flushBlocking();
  pending_.clear();
  dirty_ = false;
  tty_.restore();
  setCrashRestorer(nullptr);
  if (ownFd_) close(fd_);
  fd_ = -1;
  active_ = false;
}

void CursesDisplay::querySize() {
  struct winsize size {};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else if (gCaps.lines > 0 && gCaps.cols > 0) {
    rows_ = gCaps.lines;
    columns_ = gCaps.cols;
  } else {
    rows_ = 24;
    columns_ = 80;
  }
}

void CursesDisplay::enterTextMode() { start(); }

void CursesDisplay::restoreStartMode() { stop(); }

void CursesDisplay::suspend() { stop(); }

void CursesDisplay::resumed() {
  if (!haveScreen_) return;
  if (active_) {
    // Stopped without being told (SIGSTOP): whatever ran meanwhile may have
    // changed the line settings and the screen.
    tty_.applyRaw();
    screenValid_ = false;
    noticeShown_ = false;
    cursorKnown_ = false;
    penKnown_ = false;
    cursorShown_ = true;
  } else {
    start();
  }
  update();
}

void CursesDisplay::resized() {
  if (!active_) return;
  querySize();
  screenValid_ = false;
  noticeShown_ = false;
  update();
}

void CursesDisplay::ringBell() {
  if (active_) send(gCaps.bel.empty() ? std::string("\a") : gCaps.bel);
}

void CursesDisplay::present(const console::Screen& screen) { presentChanged(screen, console::kAllRows); }

void CursesDisplay::presentChanged(const console::Screen& screen, console::RowSet changedRows) {
  // Only the rows that changed are copied and later compared: an update
  // for a key then touches a row or two of memory, not the whole screen.
  for (int row = 1; row <= console::kRows; ++row) {
    if ((changedRows & console::rowBit(row)) == 0) continue;
    const std::size_t first = cellIndex(row, 1);
    std::copy_n(screen.cells.begin() + static_cast<std::ptrdiff_t>(first), console::kColumns,
                last_.cells.begin() + static_cast<std::ptrdiff_t>(first));
  }
  last_.cursorVisible = screen.cursorVisible;
  last_.cursorRow = screen.cursorRow;
  last_.cursorColumn = screen.cursorColumn;
  rowsToCheck_ |= changedRows;
  haveScreen_ = true;
  if (active_) update();
}

int CursesDisplay::pendingOutputFd() const { return active_ && !pending_.empty() ? fd_ : -1; }

void CursesDisplay::flushOutput() {
  if (!writePending()) return;
  if (dirty_) update();
}

// ---------------------------------------------------------------- output

// Writes what is pending; true once all has gone.
bool CursesDisplay::writePending() {
  while (!pending_.empty()) {
    const ssize_t n = write(fd_, pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    // The terminal is gone: nothing more can be shown.
    writeError_ = n < 0 ? errno : EIO;
    pending_.clear();
    return true;
  }
  return true;
}

void CursesDisplay::send(std::string bytes) {
  if (bytes.empty() || writeError_ != 0 || fd_ < 0) return;
  if (!pending_.empty()) {
    pending_ += bytes;
    return;
  }
  pending_ = std::move(bytes);
  writePending();
}

// Waits for the terminal to take what is pending, as long as it takes
// some within a second each time.
void CursesDisplay::flushBlocking() {
  while (!writePending()) {
    pollfd p{fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, 1000);
    if (ready == 0 || (ready < 0 && errno != EINTR)) {
      pending_.clear();
      return;
    }
  }
}

// ---------------------------------------------------------------- drawing

void CursesDisplay::update() {
  if (!active_ || !haveScreen_ || writeError_ != 0) return;
  if (!pending_.empty()) {
    // The terminal has not taken the last update yet: the next one is made
    // from the model once it has, so only the latest screen is sent.
    dirty_ = true;
    return;
  }
  dirty_ = false;
  std::string out;
  if (!altScreen_) {
    out += gCaps.smcup;
    altScreen_ = true;
  }
  if (rows_ < console::kRows || columns_ < console::kColumns) {
    if (!noticeShown_) drawNotice(out);
  } else {
    drawScreen(out);
  }
  send(std::move(out));
}

void CursesDisplay::clearAll(std::string& out) {
  setPen(out, outsideStyle_);
  out += gCaps.clear;
  cursorKnown_ = true;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void CursesDisplay::drawNotice(std::string& out) {
  if (cursorShown_ && !gCaps.civis.empty()) {
    out += gCaps.civis;
    cursorShown_ = false;
  }
  clearAll(out);
  const std::string lines[] = {
      unicode_ ? "Fen\xc3\xaatre trop petite." : "Fenetre trop petite.",
      unicode_ ? "Il faut 80 colonnes \xc3\x97 25 lignes." : "Il faut 80 colonnes x 25 lignes.",
      std::string("Actuellement : ") + std::to_string(columns_) + (unicode_ ? " \xc3\x97 " : " x ") +
          std::to_string(rows_) + ".",
  };
  setPen(out, baseStyle_);
  int row = 1;
  for (const std::string& line : lines) {
    if (row > rows_) break;
    moveTo(out, row, 1);
    // As many characters as the row holds.
    int shown = 0;
    for (const char byte : line) {
      const bool startsGlyph = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
      if (startsGlyph && shown == columns_) break;
      if (startsGlyph) ++shown;
      out.push_back(byte);
    }
    cursorColumn_ += shown;
    if (cursorColumn_ > columns_) cursorKnown_ = false;
    ++row;
  }
  noticeShown_ = true;
  screenValid_ = false;
}

void CursesDisplay::drawScreen(std::string& out) {
  const bool hide = !last_.cursorVisible && cursorShown_ && !gCaps.civis.empty();
  if (hide) {
    out += gCaps.civis;
    cursorShown_ = false;
  }
  if (!screenValid_) {
    // Everything again: the console's blank over the whole terminal, then
    // the terminal's own colours around the console.
    setPen(out, baseStyle_);
    out += gCaps.clear;
    cursorKnown_ = true;
    cursorRow_ = 1;
    cursorColumn_ = 1;
    const bool erasesInColour = gCaps.backColourErase || depth_ == ColourDepth::Monochrome;
    shown_.fill(console::Cell{' ', console::kDefaultAttribute});
    if (erasesInColour) {
      stale_.reset();
    } else {
      stale_.set();
    }
    anyStale_ = !erasesInColour;
    if (columns_ > console::kColumns || rows_ > console::kRows) {
      setPen(out, outsideStyle_);
      if (columns_ > console::kColumns) {
        for (int row = 1; row <= console::kRows; ++row) {
          moveTo(out, row, console::kColumns + 1);
          out += gCaps.el;
        }
      }
      if (rows_ > console::kRows) {
        moveTo(out, console::kRows + 1, 1);
        out += gCaps.ed;
      }
    }
    screenValid_ = true;
    noticeShown_ = false;
    rowsToCheck_ = console::kAllRows;
  }
  for (int row = 1; row <= console::kRows; ++row) {
    // Most updates change a cell or two: a row that has not changed since
    // it was drawn, or that the terminal shows as the model has it, is
    // passed over whole.
    if (!anyStale_ && ((rowsToCheck_ & console::rowBit(row)) == 0 || rowShown(row))) continue;
    int column = 1;
    while (column <= console::kColumns) {
      const std::size_t i = cellIndex(row, column);
      if (!stale_[i] && shown_[i] == last_.cells[i]) {
        ++column;
        continue;
      }
      // A run of cells to write that are all the same.
      int length = 1;
      while (column + length <= console::kColumns) {
        const std::size_t j = i + static_cast<std::size_t>(length);
        if (last_.cells[j] != last_.cells[i] || (!stale_[j] && shown_[j] == last_.cells[j])) break;
        ++length;
      }
      drawRun(out, row, column, length);
      column += length;
    }
  }
  // Every stale cell and every changed row has been written.
  anyStale_ = false;
  rowsToCheck_ = 0;
  placeCursor(out);
}

bool CursesDisplay::rowShown(int row) const {
  static_assert(sizeof(console::Cell) == 2 && std::has_unique_object_representations_v<console::Cell>,
                "cells compare as bytes");
  const std::size_t first = cellIndex(row, 1);
  return std::memcmp(&shown_[first], &last_.cells[first], sizeof(console::Cell) * console::kColumns) == 0;
}

// Writes `length` cells from (row, column), all the same cell of the model.
void CursesDisplay::drawRun(std::string& out, int row, int column, int length) {
  const std::size_t first = cellIndex(row, column);
  const console::Cell cell = last_.cells[first];
  const CellStyle style = styleFor(cell.attribute, depth_);
  const CellStyle pen = penOf(style);
  std::uint8_t code = style.invisible ? std::uint8_t{' '} : cell.code;
  if (code == 0) code = ' ';
  std::string glyph;
  if (unicode_) {
    console::appendUtf8(glyph, console::cp437ToUnicode(code));
  } else {
    glyph.push_back(console::cp437ToAscii(code));
  }
  for (int k = 0; k < length; ++k) {
    shown_[first + static_cast<std::size_t>(k)] = cell;
    stale_.reset(first + static_cast<std::size_t>(k));
  }
  // A terminal that wraps at once at its last column scrolls when its
  // bottom right cell is written: that cell is left alone.
  const bool lastCellScrolls = gCaps.autoMargins && !gCaps.lateWrap && row == rows_ &&
                               column + length - 1 == columns_ && columns_ == console::kColumns;
  if (lastCellScrolls && --length == 0) return;

  moveTo(out, row, column);
  setPen(out, pen);
  const bool blank = glyph == " " && !hasAttributes(pen);
  const bool erasesInColour = gCaps.backColourErase || (pen.foreground < 0 && pen.background < 0);
  if (blank && erasesInColour && length > 1) {
    const bool toRowEnd = column + length - 1 == console::kColumns;
    if (toRowEnd && !gCaps.el.empty() &&
        (columns_ == console::kColumns ||
         (pen.foreground == outsideStyle_.foreground && pen.background == outsideStyle_.background)) &&
        gCaps.el.size() < static_cast<std::size_t>(length)) {
      out += gCaps.el;
      return;
    }
    if (gCaps.ech != nullptr) {
      std::string erase = expandedOnce(gExpanded.ech, length, [length] { return expand(gCaps.ech, length); });
      if (erase.size() < static_cast<std::size_t>(length)) {
        out += erase;
        return;
      }
    }
  }
  if (gCaps.rep != nullptr && length > 1) {
    std::string repeat;
    if (gCaps.repeatsPrevious) {
      const std::string sample =
          expandedOnce(gExpanded.rep, length, [length] { return expand(gCaps.rep, 'x', length); });
      repeat = glyph + sample.substr(1);
    } else if (glyph.size() == 1) {
      repeat = expand(gCaps.rep, static_cast<unsigned char>(glyph[0]), length);
    }
    if (!repeat.empty() && repeat.size() < glyph.size() * static_cast<std::size_t>(length)) {
      out += repeat;
      cursorColumn_ += length;
      if (cursorColumn_ > columns_) cursorKnown_ = false;
      return;
    }
  }
  appendRepeated(out, glyph, length);
  cursorColumn_ += length;
  if (cursorColumn_ > columns_) cursorKnown_ = false;
}

// The cheapest way the description offers from where the cursor is.
void CursesDisplay::moveTo(std::string& out, int row, int column) {
  if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
  const auto cup = [row, column] { return expand(gCaps.cup, row - 1, column - 1); };
  std::string best = row <= console::kRows && column <= console::kColumns
                         ? expandedOnce(gExpanded.cup[cellIndex(row, column)], cup)
                         : cup();
  auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && (best.empty() || candidate.size() < best.size())) best = std::move(candidate);
  };
  if (row == 1 && column == 1) consider(gCaps.home);
  // From a known column on the same row: nothing when there is no way.
  auto across = [&](int from) -> std::optional<std::string> {
    if (from == column) return std::string();
    std::optional<std::string> way;
    auto keep = [&way](std::string candidate) {
      if (!way || candidate.size() < way->size()) way = std::move(candidate);
    };
    const int n = column > from ? column - from : from - column;
    const std::string& step = column > from ? gCaps.cuf1 : gCaps.cub1;
    const char* jump = column > from ? gCaps.cuf : gCaps.cub;
    if (!step.empty() && n <= 4) {
      std::string steps;
      appendRepeated(steps, step, n);
      keep(steps);
    }
    if (jump != nullptr) {
      keep(expandedOnce(column > from ? gExpanded.cuf : gExpanded.cub, n, [jump, n] { return expand(jump, n); }));
    }
    if (gCaps.hpa != nullptr) {
      keep(expandedOnce(gExpanded.hpa, column - 1, [column] { return expand(gCaps.hpa, column - 1); }));
    }
    if (!gCaps.cr.empty() && column == 1) keep(gCaps.cr);
    if (!gCaps.cr.empty() && column > 1 && gCaps.cuf != nullptr) {
      keep(gCaps.cr + expandedOnce(gExpanded.cuf, column - 1, [column] { return expand(gCaps.cuf, column - 1); }));
    }
    return way;
  };
  if (cursorKnown_) {
    if (row == cursorRow_) {
      if (auto way = across(cursorColumn_)) consider(*way);
    } else if (row > cursorRow_ && !gCaps.cud1.empty()) {
      // Down a line at a time; a line feed that the line turns into CR LF
      // also goes back to the first column.
      std::string down;
      appendRepeated(down, gCaps.cud1, row - cursorRow_);
      const int landed = gCaps.cud1 == "\n" && onlcr_ ? 1 : cursorColumn_;
      if (auto rest = across(landed)) consider(down + *rest);
      if (!gCaps.cr.empty()) {
        if (auto rest = across(1)) consider(gCaps.cr + down + *rest);
      }
    }
  }
  out += best;
  cursorKnown_ = true;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void CursesDisplay::setPen(std::string& out, const CellStyle& style) {
  if (penKnown_ && pen_ == style) return;
  const bool reset = !penKnown_ || (pen_.bold && !style.bold) || (pen_.blink && !style.blink) ||
                     (pen_.underline && !style.underline) || (pen_.reverse && !style.reverse) ||
                     (style.foreground < 0 && pen_.foreground >= 0) || (style.background < 0 && pen_.background >= 0);
  if (reset) {
    out += gCaps.sgr0;
    pen_ = CellStyle{};
  }
  if (style.bold && !pen_.bold) out += gCaps.bold;
  if (style.blink && !pen_.blink) out += gCaps.blink;
  if (style.underline && !pen_.underline) out += gCaps.smul;
  if (style.reverse && !pen_.reverse) out += gCaps.rev;
  if (style.foreground >= 0 && style.foreground != pen_.foreground && style.foreground < 16) {
    out += gCaps.foreground[static_cast<std::size_t>(style.foreground)];
  }
  if (style.background >= 0 && style.background != pen_.background && style.background < 8) {
    out += gCaps.background[static_cast<std::size_t>(style.background)];
  }
  pen_ = style;
  penKnown_ = true;
}

// The cursor where the console has it, shown or hidden as it is there. A
// terminal that cannot hide its cursor shows it at the output position.
void CursesDisplay::placeCursor(std::string& out) {
  if (last_.cursorVisible || gCaps.civis.empty()) {
    moveTo(out, last_.cursorRow, last_.cursorColumn);
  }
  if (last_.cursorVisible && !cursorShown_) {
    out += gCaps.cnorm;
    cursorShown_ = true;
  }
}

}  // namespace terminal
