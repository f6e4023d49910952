#include "e2e/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <system_error>

#include "console/utf8.hpp"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline, Duration most) {
  auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now());
  return static_cast<int>(std::clamp(left, Duration{0}, most).count());
}

// Control bytes and escapes made readable, for failure messages.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) {
      out += "\\e";
    } else if (b < 0x20 || b == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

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

// The emulator's hooks into a session.
struct VTermCallbacks {
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) session->altScreen_ = value->boolean != 0;
    return 1;
  }

  // Answers the terminal gives to the tool's queries go back to the tool,
  // as a real terminal sends them.
  static void output(const char* bytes, size_t length, void* user) {
    auto* session = static_cast<PtySession*>(user);
    while (length > 0) {
      ssize_t written = write(session->master_, bytes, length);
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

TermiosSnapshot TermiosSnapshot::of(const termios& t) {
  TermiosSnapshot s;
  s.iflag = t.c_iflag;
  s.oflag = t.c_oflag;
  s.cflag = t.c_cflag;
  s.lflag = t.c_lflag;
  std::copy(std::begin(t.c_cc), std::end(t.c_cc), s.cc.begin());
  return s;
}

std::string TermiosSnapshot::differencesFrom(const TermiosSnapshot& other) const {
  std::ostringstream out;
  auto flags = [&](const char* name, tcflag_t mine, tcflag_t theirs) {
    if (mine != theirs) out << name << " " << std::oct << "0" << theirs << " -> 0" << mine << std::dec << "; ";
  };
  flags("c_iflag", iflag, other.iflag);
  flags("c_oflag", oflag, other.oflag);
  flags("c_cflag", cflag, other.cflag);
  flags("c_lflag", lflag, other.lflag);
  for (std::size_t i = 0; i < cc.size(); ++i) {
    if (cc[i] != other.cc[i]) {
      out << "c_cc[" << i << "] " << int{other.cc[i]} << " -> " << int{cc[i]} << "; ";
    }
  }
  return out.str();
}

void PrintTo(const TermiosSnapshot& s, std::ostream* os) {
  *os << std::oct << "{iflag 0" << s.iflag << ", oflag 0" << s.oflag << ", cflag 0" << s.cflag << ", lflag 0" << s.lflag
      << std::dec << ", cc";
  for (cc_t c : s.cc) *os << " " << int{c};
  *os << "}";
}

PtySession::PtySession(PtyOptions options) : rows_(options.rows), cols_(options.cols) {
  const bool tool = options.command.empty();
  ExecImage image(
      tool ? toolExecutable() : options.command.front(), toolEnvironment(options.term, options.env),
      tool ? std::vector<std::string>{} : std::vector<std::string>(options.command.begin() + 1, options.command.end()));
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  termios settings{};
  tcgetattr(slave_, &settings);
  termiosAtStart_ = TermiosSnapshot::of(settings);

  pid_ = fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) {
    close(master_);
    // A new session with the pseudo-terminal as its controlling terminal
    // and as standard input, output and error.
    if (login_tty(slave_) != 0) _exit(126);
    image.exec();
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VTermCallbacks::output, this);
  state_ = vterm_obtain_state(vt_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &VTermCallbacks::kScreen, this);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  checkEnded();
  if (pid_ > 0 && status_.kind == ExitStatus::Kind::Running) killAndReap(pid_);
  if (vt_ != nullptr) vterm_free(vt_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtySession::send(std::string_view bytes) {
  auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "writing to the terminal failed: " << std::strerror(errno);
      return;
    }
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the tool does not take its input; " << bytes.size() << " bytes not sent\n" << describe();
      return;
    }
    // The input queue is full: let the tool run and read on.
    pump(Duration{10});
  }
}

bool PtySession::pump(Duration wait) {
  pollfd fd{master_, POLLIN, 0};
  int ready = poll(&fd, 1, static_cast<int>(wait.count()));
  if (ready <= 0) return false;
  bool any = false;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      auto length = static_cast<std::size_t>(got);
      transcript_.append(buffer, length);
      vterm_input_write(vt_, buffer, length);
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return any;  // EAGAIN: all read for now
  }
}

void PtySession::pumpFor(Duration duration) {
  auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) pump(Duration{millisecondsLeft(deadline, Duration{50})});
}

void PtySession::checkEnded() {
  if (pid_ > 0 && status_.kind == ExitStatus::Kind::Running) {
    if (auto ended = reapIfEnded(pid_)) status_ = *ended;
  }
}

void PtySession::drainAfterExit() {
  // The last bytes the tool wrote can reach the master side a moment after
  // it has ended: read until the line has been quiet for a while.
  while (pump(Duration{200})) {
  }
}

testing::AssertionResult PtySession::waitFor(const std::function<bool(const PtySession&)>& done, std::string_view what,
                                             Duration timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done(*this)) return testing::AssertionSuccess();
    checkEnded();
    if (status_.kind != ExitStatus::Kind::Running) {
      drainAfterExit();
      if (done(*this)) return testing::AssertionSuccess();
      return testing::AssertionFailure() << "the tool ended before this was seen: " << what << "\n" << describe();
    }
    if (Clock::now() >= deadline) {
      return testing::AssertionFailure() << "not seen within " << timeout.count() << " ms: " << what << "\n"
                                         << describe();
    }
    pump(Duration{millisecondsLeft(deadline, Duration{50})});
  }
}

testing::AssertionResult PtySession::waitForText(int row, int col, std::string_view utf8, Duration timeout) {
  std::ostringstream what;
  what << "\"" << utf8 << "\" at row " << row << ", column " << col;
  // The number of cells the text takes: one per character, not per byte.
  auto cells = static_cast<int>(console::utf8Length(utf8));
  return waitFor([&](const PtySession& s) { return s.text(row, col, cells) == utf8; }, what.str(), timeout);
}

testing::AssertionResult PtySession::waitForRow(int row, std::string_view utf8, Duration timeout) {
  std::ostringstream what;
  what << "row " << row << " reading \"" << utf8 << "\"";
  return waitFor([&](const PtySession& s) { return s.rowText(row) == utf8; }, what.str(), timeout);
}

void PtySession::resize(int rows, int cols) {
  while (pump(Duration{0})) {
  }
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) {
    ADD_FAILURE() << "TIOCSWINSZ failed: " << std::strerror(errno);
  }
}

void PtySession::signal(int sig) {
  checkEnded();
  if (status_.kind == ExitStatus::Kind::Running) kill(pid_, sig);
}

void PtySession::stopOutput(bool stopped) {
  if (tcflow(slave_, stopped ? TCOOFF : TCOON) != 0) ADD_FAILURE() << "tcflow failed: " << std::strerror(errno);
}

ExitStatus PtySession::waitExit(Duration timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    checkEnded();
    if (status_.kind != ExitStatus::Kind::Running) {
      drainAfterExit();
      return status_;
    }
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the tool did not end within " << timeout.count() << " ms\n" << describe();
      return status_;
    }
    pump(Duration{millisecondsLeft(deadline, Duration{20})});
  }
}

Cell PtySession::cell(int row, int col) const {
  Cell out;
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return out;
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  if (c.chars[0] != 0 && c.chars[0] != static_cast<uint32_t>(-1)) out.ch = c.chars[0];
  out.fg = colourOf(c.fg, true);
  out.bg = colourOf(c.bg, false);
  out.bold = c.attrs.bold != 0;
  out.reverse = c.attrs.reverse != 0;
  out.underline = c.attrs.underline != 0;
  out.blink = c.attrs.blink != 0;
  return out;
}

std::string PtySession::text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length; ++c) console::appendUtf8(out, cell(row, c).ch);
  return out;
}

std::string PtySession::rowText(int row) const {
  std::string out = text(row, 1, cols_);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

bool PtySession::screenContains(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    if (rowText(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

Cursor PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.row + 1, pos.col + 1, cursorVisible_};
}

std::string PtySession::describe() const {
  std::ostringstream out;
  Cursor c = cursor();
  out << "tool: " << status_.describe() << "; terminal " << cols_ << "x" << rows_ << ", "
      << (altScreen_ ? "alternate" : "normal") << " screen, cursor at row " << c.row << ", column " << c.col
      << (c.visible ? " (visible)" : " (hidden)") << "\n";
  for (int row = 1; row <= rows_; ++row) {
    out << (row < 10 ? " " : "") << row << "|" << rowText(row) << "\n";
  }
  constexpr std::size_t kTail = 400;
  std::string_view tail = transcript_;
  if (tail.size() > kTail) tail.remove_prefix(tail.size() - kTail);
  out << "last bytes written by the tool (" << transcript_.size() << " in all): " << escaped(tail);
  return out.str();
}

TermiosSnapshot PtySession::termiosNow() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return TermiosSnapshot::of(settings);
}

}  // namespace e2e
