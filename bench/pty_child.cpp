#include "pty_child.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <vterm.h>

extern char** environ;

namespace bench {
namespace {

constexpr std::uint16_t kRows = 25;
constexpr std::uint16_t kColumns = 80;
// What the cat helper writes once its line is raw, before it runs cat.
constexpr std::string_view kRawReady = "+";

// Variables that would beat the pty's size, the terminal type or the UTF-8
// locale the runs are made in.
void setRunEnvironment(const std::optional<std::string>& sound) {
  std::vector<std::string> drop;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    if (name.starts_with("LC_") || name == "LINES" || name == "COLUMNS" || name == "LANGUAGE" || name == "TERMINFO" ||
        name == "TERMCAP") {
      drop.push_back(name);
    }
  }
  for (const std::string& name : drop) unsetenv(name.c_str());
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  if (sound) {
    setenv("CRC16CALC_SOUND", sound->c_str(), 1);
  } else {
    unsetenv("CRC16CALC_SOUND");
  }
}

[[noreturn]] void runChild(const std::vector<std::string>& argv, const PtyChild::Options& options) {
  setRunEnvironment(options.sound);
  if (options.kind == PtyChild::Kind::RawCat) {
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) == 0) {
      cfmakeraw(&mode);
      tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, kRawReady.data(), kRawReady.size());
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Keeps what a terminal shows of a byte stream: escape sequences (CSI, OSC,
// character set choices and the two-byte ones) and control characters are
// left out.
enum EscapeState : int { kText, kEscape, kCsi, kOsc, kOscEscape, kCharset };

}  // namespace

std::size_t ShownScreen::cellsDifferingFrom(const ShownScreen& other) const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < cells.size() && i < other.cells.size(); ++i)
    if (!(cells[i] == other.cells[i])) ++count;
  return count + std::max(cells.size(), other.cells.size()) - std::min(cells.size(), other.cells.size());
}

// The output read through a terminal emulator of the same size; what the
// emulator answers (to a query) goes back to the program as a terminal's
// answer would.
class EmulatedTerminal {
public:
  explicit EmulatedTerminal(int master) : master_(master), vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &EmulatedTerminal::answer, this);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~EmulatedTerminal() { vterm_free(vt_); }
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  bool cursorAt(const ShownScreen& screen) const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return cursorVisible_ == screen.cursorVisible &&
           (!screen.cursorVisible || (pos.row == screen.cursorRow && pos.col == screen.cursorColumn));
  }

  bool showsText(std::string_view text) const {
    for (int row = 0; row < kRows; ++row) {
      std::string line;
      for (int column = 0; column < kColumns; ++column) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        const std::uint32_t ch = c.chars[0];
        line += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
      }
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  ShownScreen shown() const {
    ShownScreen out;
    out.cells.reserve(static_cast<std::size_t>(kRows) * kColumns);
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        ShownCell cell;
        if (c.chars[0] != 0 && c.chars[0] != static_cast<std::uint32_t>(-1)) cell.ch = c.chars[0];
        cell.fg = colour(c.fg, true);
        cell.bg = colour(c.bg, false);
        cell.bold = c.attrs.bold != 0;
        cell.reverse = c.attrs.reverse != 0;
        cell.blink = c.attrs.blink != 0;
        out.cells.push_back(cell);
      }
    }
    out.cursorVisible = cursorVisible_;
    if (cursorVisible_) {
      VTermPos pos{};
      vterm_state_get_cursorpos(state_, &pos);
      out.cursorRow = pos.row;
      out.cursorColumn = pos.col;
    }
    return out;
  }

private:
  static int colour(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;
  }
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<EmulatedTerminal*>(user)->cursorVisible_ = value->boolean != 0;
    return 1;
  }
  static void answer(const char* bytes, std::size_t length, void* user) {
    const int fd = static_cast<EmulatedTerminal*>(user)->master_;
    while (length > 0) {
      const ssize_t n = write(fd, bytes, length);
      if (n <= 0) return;
      bytes += n;
      length -= static_cast<std::size_t>(n);
    }
  }
  static constexpr VTermScreenCallbacks kCallbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &EmulatedTerminal::setTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };

  int master_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  bool cursorVisible_ = true;
};

PtyChild::PtyChild(const std::vector<std::string>& argv, const Options& options) {
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) runChild(argv, options);
  if (options.emulate) terminal_ = std::make_unique<EmulatedTerminal>(master_);
  if (options.kind == Kind::RawCat && !waitRaw(kRawReady, 0, std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    reap(true);
    close(master_);
    throw std::runtime_error("cat did not start on a raw line");
  }
}

PtyChild::~PtyChild() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) close(master_);
}

Clock::time_point PtyChild::send(std::string_view bytes) {
  const Clock::time_point sent = Clock::now();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return sent;
}

Clock::time_point PtyChild::sendAt(std::string_view bytes, Clock::time_point at) {
  // A sleep can end late by the timer slack; the last stretch is spun.
  constexpr auto kSpin = std::chrono::milliseconds(2);
  if (at - Clock::now() > kSpin) std::this_thread::sleep_until(at - kSpin);
  while (Clock::now() < at) {
  }
  return send(bytes);
}

void PtyChild::keepVisible(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (escapeState_) {
      case kText:
        if (byte == 0x1b) {
          escapeState_ = kEscape;
        } else if (byte >= 0x20 && byte != 0x7f) {
          visible_ += c;
        }
        break;
      case kEscape:
        if (c == '[') {
          escapeState_ = kCsi;
        } else if (c == ']') {
          escapeState_ = kOsc;
        } else if (c == '(' || c == ')' || c == '*' || c == '+') {
          escapeState_ = kCharset;
        } else {
          escapeState_ = kText;
        }
        break;
      case kCsi:
        if (byte >= 0x40 && byte <= 0x7e) escapeState_ = kText;
        break;
      case kOsc:
        if (byte == 0x07) escapeState_ = kText;
        if (byte == 0x1b) escapeState_ = kOscEscape;
        break;
      case kOscEscape:
        escapeState_ = c == '\\' ? kText : kOsc;
        break;
      case kCharset:
        escapeState_ = kText;
        break;
      default:
        escapeState_ = kText;
    }
  }
}

bool PtyChild::readSome(Clock::time_point until) {
  if (outputEnded_) return false;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
  pollfd fd{master_, POLLIN, 0};
  timespec timeout{};
  const auto us = std::max<std::int64_t>(0, left.count());
  timeout.tv_sec = static_cast<time_t>(us / 1'000'000);
  timeout.tv_nsec = static_cast<long>(us % 1'000'000 * 1000);
  const int ready = ppoll(&fd, 1, &timeout, nullptr);
  if (ready <= 0) return false;
  std::array<char, 65536> buffer{};
  const ssize_t n = read(master_, buffer.data(), buffer.size());
  const Clock::time_point at = Clock::now();
  if (n > 0) {
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    raw_ += bytes;
    keepVisible(bytes);
    chunks_.push_back(Chunk{at, raw_.size(), visible_.size()});
    if (terminal_) terminal_->feed(bytes);
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // EIO: every holder of the line has closed it.
  outputEnded_ = true;
  endedAt_ = at;
  return false;
}

std::size_t PtyChild::visibleOffsetOf(std::size_t rawOffset) const {
  // The visible length at the last chunk boundary at or before rawOffset.
  std::size_t visible = 0;
  for (const Chunk& chunk : chunks_) {
    if (chunk.rawEnd > rawOffset) break;
    visible = chunk.visibleEnd;
  }
  return visible;
}

Hit PtyChild::hitAt(std::size_t rawEnd) const {
  const auto chunk = std::find_if(chunks_.begin(), chunks_.end(), [&](const Chunk& c) { return c.rawEnd >= rawEnd; });
  return Hit{chunk->at, chunk->rawEnd};
}

std::optional<Hit> PtyChild::waitFor(std::string_view text, std::size_t from, Duration timeout, bool visible) {
  const Clock::time_point until = Clock::now() + timeout;
  const std::size_t start = visible ? visibleOffsetOf(from) : from;
  for (;;) {
    const std::string& haystack = visible ? visible_ : raw_;
    const std::size_t found = start <= haystack.size() ? haystack.find(text, start) : std::string::npos;
    if (found != std::string::npos) {
      const std::size_t end = found + text.size();
      if (!visible) return hitAt(end);
      const auto chunk =
          std::find_if(chunks_.begin(), chunks_.end(), [&](const Chunk& c) { return c.visibleEnd >= end; });
      return Hit{chunk->at, chunk->rawEnd};
    }
    if (Clock::now() >= until || outputEnded_) return std::nullopt;
    readSome(until);
  }
}

std::optional<Hit> PtyChild::waitRaw(std::string_view bytes, std::size_t from, Duration timeout) {
  return waitFor(bytes, from, timeout, false);
}

std::optional<Hit> PtyChild::waitVisible(std::string_view text, std::size_t from, Duration timeout) {
  return waitFor(text, from, timeout, true);
}

std::optional<Hit> PtyChild::waitAny(std::size_t from, Duration timeout) {
  const Clock::time_point until = Clock::now() + timeout;
  while (raw_.size() <= from) {
    if (Clock::now() >= until || outputEnded_) return std::nullopt;
    readSome(until);
  }
  return hitAt(from + 1);
}

std::optional<Hit> PtyChild::waitScreen(const ShownScreen& screen, Duration timeout) {
  if (!terminal_) throw std::logic_error("waitScreen without a terminal emulator");
  const Clock::time_point until = Clock::now() + timeout;
  std::size_t checked = chunks_.size();
  for (;;) {
    // The whole comparison only once the cursor is where the screen has it.
    if (chunks_.size() != checked || checked == 0) {
      checked = chunks_.size();
      if (terminal_->cursorAt(screen) && terminal_->shown() == screen) {
        return chunks_.empty() ? Hit{started_, 0} : Hit{chunks_.back().at, raw_.size()};
      }
    }
    if (Clock::now() >= until || outputEnded_) return std::nullopt;
    readSome(until);
  }
}

std::optional<Hit> PtyChild::waitShown(std::string_view text, Duration timeout) {
  if (!terminal_) throw std::logic_error("waitShown without a terminal emulator");
  const Clock::time_point until = Clock::now() + timeout;
  std::size_t checked = 0;
  for (;;) {
    if (chunks_.size() != checked && terminal_->showsText(text)) return Hit{chunks_.back().at, raw_.size()};
    checked = chunks_.size();
    if (Clock::now() >= until || outputEnded_) return std::nullopt;
    readSome(until);
  }
}

std::optional<Hit> PtyChild::waitCursor(std::optional<std::pair<int, int>> at, Duration timeout) {
  if (!terminal_) throw std::logic_error("waitCursor without a terminal emulator");
  ShownScreen wanted;
  wanted.cursorVisible = at.has_value();
  if (at) std::tie(wanted.cursorRow, wanted.cursorColumn) = *at;
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    if (terminal_->cursorAt(wanted)) return chunks_.empty() ? Hit{started_, 0} : Hit{chunks_.back().at, raw_.size()};
    if (Clock::now() >= until || outputEnded_) return std::nullopt;
    readSome(until);
  }
}

ShownScreen PtyChild::screen() const {
  if (!terminal_) throw std::logic_error("screen() without a terminal emulator");
  return terminal_->shown();
}

std::optional<long long> PtyChild::writeCalls() const {
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.starts_with("syscw:")) return std::stoll(line.substr(6));
  }
  return std::nullopt;
}

std::optional<Clock::time_point> PtyChild::waitQuiet(Duration quiet, Duration timeout) {
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    const Clock::time_point last = chunks_.empty() ? started_ : chunks_.back().at;
    const Clock::time_point now = Clock::now();
    if (now >= last + quiet || outputEnded_) return last;
    if (now >= until) return std::nullopt;
    readSome(std::min(last + quiet, until));
  }
}

void PtyChild::pumpFor(Duration duration) {
  const Clock::time_point until = Clock::now() + duration;
  while (Clock::now() < until) {
    if (!readSome(until) && outputEnded_) {
      std::this_thread::sleep_until(until);
      return;
    }
  }
}

void PtyChild::reap(bool block) {
  if (reaped_) return;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (done == pid_) {
    reaped_ = true;
    status_ = status;
  }
}

std::optional<int> PtyChild::waitExit(Duration timeout) {
  const Clock::time_point until = Clock::now() + timeout;
  while (!outputEnded_ && Clock::now() < until) readSome(until);
  while (!reaped_) {
    reap(false);
    if (reaped_ || Clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!reaped_) return std::nullopt;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  return 128 + WTERMSIG(status_);
}

std::optional<CpuSample> PtyChild::cpu() const {
  const std::string proc = "/proc/" + std::to_string(pid_);
  std::ifstream stat(proc + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The fields after the command name, which ends at the last ')': state is
  // field 3, utime field 14 and stime field 15.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  const std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
  if (values.size() < 13) return std::nullopt;
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  CpuSample sample;
  sample.statSeconds = (std::stod(values[11]) + std::stod(values[12])) / ticksPerSecond;

  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double ns = 0;
    if (schedstat >> ns) sample.onCpuSeconds += ns / 1e9;
  }
  return sample;
}

std::optional<long> PtyChild::peakResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

}  // namespace bench
