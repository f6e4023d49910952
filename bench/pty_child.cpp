#include "pty_child.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace bench {
namespace {

using testsupport::TerminalEmulator;

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The launch of argv in the benchmark's terminal: the tool's sound as
// chosen (unset when nullopt), the pty's size and type, the UTF-8 locale.
testsupport::PtyLaunch launchOf(const std::vector<std::string>& argv, const PtyChild::Options& options) {
  return {
      .program = argv.at(0),
      .arguments = std::vector<std::string>(argv.begin() + 1, argv.end()),
      .environment = testsupport::childEnvironment("xterm-256color", {{"CRC16CALC_SOUND", options.sound}}),
      .rows = kRows,
      .cols = kColumns,
      .keepSlave = false,
      .nonBlocking = false,
      .rawLine = options.kind == PtyChild::Kind::RawLine,
  };
}

// A colour as ShownCell has it: the palette index, -1 the terminal's
// default, -2 direct colour.
int colourOf(const testsupport::TermColour& colour) {
  switch (colour.kind) {
    case testsupport::TermColour::Kind::Default:
      return -1;
    case testsupport::TermColour::Kind::Indexed:
      return colour.index;
    case testsupport::TermColour::Kind::Rgb:
      return -2;
  }
  return -2;
}

bool cursorAt(const TerminalEmulator& terminal, const ShownScreen& screen) {
  const testsupport::Cursor cursor = terminal.cursor();
  return cursor.visible == screen.cursorVisible &&
         (!screen.cursorVisible || (cursor.row - 1 == screen.cursorRow && cursor.col - 1 == screen.cursorColumn));
}

// Whether a row shows `text`, characters outside ASCII read as '?'.
bool showsText(const TerminalEmulator& terminal, std::string_view text) {
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int column = 1; column <= kColumns; ++column) {
      const char32_t ch = terminal.cell(row, column).ch;
      line += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

ShownScreen shownBy(const TerminalEmulator& terminal) {
  ShownScreen out;
  out.cells.reserve(static_cast<std::size_t>(kRows) * kColumns);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const testsupport::Cell c = terminal.cell(row, column);
      out.cells.push_back(ShownCell{.ch = c.ch,
                                    .fg = colourOf(c.fg),
                                    .bg = colourOf(c.bg),
                                    .bold = c.bold,
                                    .reverse = c.reverse,
                                    .blink = c.blink});
    }
  }
  const testsupport::Cursor cursor = terminal.cursor();
  out.cursorVisible = cursor.visible;
  if (cursor.visible) {
    out.cursorRow = cursor.row - 1;
    out.cursorColumn = cursor.col - 1;
  }
  return out;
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

PtyChild::PtyChild(const std::vector<std::string>& argv, const Options& options) : process_(launchOf(argv, options)) {
  if (options.emulate) terminal_ = std::make_unique<TerminalEmulator>(kRows, kColumns, process_.master());
}

PtyChild::~PtyChild() = default;

Clock::time_point PtyChild::send(std::string_view bytes) {
  const Clock::time_point sent = Clock::now();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(process_.master(), bytes.data() + done, bytes.size() - done);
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
  pollfd fd{process_.master(), POLLIN, 0};
  timespec timeout{};
  const auto us = std::max<std::int64_t>(0, left.count());
  timeout.tv_sec = static_cast<time_t>(us / 1'000'000);
  timeout.tv_nsec = static_cast<long>(us % 1'000'000 * 1000);
  const int ready = ppoll(&fd, 1, &timeout, nullptr);
  if (ready <= 0) return false;
  std::array<char, 65536> buffer{};
  const ssize_t n = read(process_.master(), buffer.data(), buffer.size());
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
      if (cursorAt(*terminal_, screen) && shownBy(*terminal_) == screen) {
        return chunks_.empty() ? Hit{started(), 0} : Hit{chunks_.back().at, raw_.size()};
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
    if (chunks_.size() != checked && showsText(*terminal_, text)) return Hit{chunks_.back().at, raw_.size()};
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
    if (cursorAt(*terminal_, wanted)) return chunks_.empty() ? Hit{started(), 0} : Hit{chunks_.back().at, raw_.size()};
    if (Clock::now() >= until || outputEnded_) return std::nullopt;
    readSome(until);
  }
}

ShownScreen PtyChild::screen() const {
  if (!terminal_) throw std::logic_error("screen() without a terminal emulator");
  return shownBy(*terminal_);
}

std::optional<long long> PtyChild::writeCalls() const {
  std::ifstream io("/proc/" + std::to_string(pid()) + "/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.starts_with("syscw:")) return std::stoll(line.substr(6));
  }
  return std::nullopt;
}

std::optional<Clock::time_point> PtyChild::waitQuiet(Duration quiet, Duration timeout) {
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    const Clock::time_point last = chunks_.empty() ? started() : chunks_.back().at;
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

std::optional<int> PtyChild::waitExit(Duration timeout) {
  const Clock::time_point until = Clock::now() + timeout;
  while (!outputEnded_ && Clock::now() < until) readSome(until);
  testsupport::ExitStatus status = process_.checkEnded();
  while (status.kind == testsupport::ExitStatus::Kind::Running && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    status = process_.checkEnded();
  }
  switch (status.kind) {
    case testsupport::ExitStatus::Kind::Running:
      return std::nullopt;
    case testsupport::ExitStatus::Kind::Exited:
      return status.value;
    case testsupport::ExitStatus::Kind::Signalled:
      return 128 + status.value;
  }
  return std::nullopt;
}

std::optional<CpuSample> PtyChild::cpu() const {
  const std::string proc = "/proc/" + std::to_string(pid());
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
  std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

}  // namespace bench
