/*
 * Drives a program in a pseudo-terminal for the tests and keeps a picture of what it shows. Output
 * travels one way: pump reads the master side, appends the bytes to the transcript and feeds the
 * same bytes to the emulator, from which the text, cursor and row queries answer. Nothing reads in
 * the background, so the picture moves on only while a call such as waitFor, pumpFor, send, resize
 * or waitExit is pumping. The waits alternate between testing their condition and pumping in short
 * slices until a deadline.
 */
#include "e2e/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/utf8.hpp"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The lower bound matters because poll takes a negative timeout as "wait for ever"; a deadline
// already passed gives 0. With 120 ms left and a `most` of 50 the result is 50, with 30 ms left it
// is 30.
int millisecondsLeft(Clock::time_point deadline, Duration most) {
  auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now());
  return static_cast<int>(std::clamp(left, Duration{0}, most).count());
}

// Control bytes and escapes made readable, for failure messages.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
    // control bytes; unsigned, it is copied as it is. A carriage return, 0x0D, becomes \x0d.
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

// The tool, or the command the options name, in a terminal of their size
// and type.
testsupport::PtyLaunch launchOf(const PtyOptions& options) {
  // An empty command selects the tool. Otherwise the vector has a first element, so front() and
  // begin() + 1 below are valid.
  const bool tool = options.command.empty();
  return {
      .program = tool ? toolExecutable() : options.command.front(),
      .arguments = tool ? std::vector<std::string>{}
                        : std::vector<std::string>(options.command.begin() + 1, options.command.end()),
      .environment = testsupport::childEnvironment(options.term, options.env),
      .rows = options.rows,
      .cols = options.cols,
      .keepSlave = options.keepLine,
  };
}

}  // namespace

TermiosSnapshot TermiosSnapshot::of(const termios& t) {
  TermiosSnapshot s;
  s.iflag = t.c_iflag;
  s.oflag = t.c_oflag;
  s.cflag = t.c_cflag;
  s.lflag = t.c_lflag;
  std::copy(std::begin(t.c_cc), std::end(t.c_cc), s.cc.begin());
  return s;
}

// `other` is the earlier state: each entry reads "theirs -> mine". Flags are in octal, with
// decimal restored after each one for the c_cc indexes.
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
      // cc_t is a character type, so without int{} the stream would print a raw control byte.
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

// The members are initialised in the order the class declares them; process_ has to stay first,
// because the other two initialisers read from it.
PtySession::PtySession(const PtyOptions& options)
    : process_(launchOf(options)),
      terminal_(options.rows, options.cols, process_.master()),
      termiosAtStart_(TermiosSnapshot::of(process_.lineAtStart())) {}

PtySession::~PtySession() = default;

void PtySession::send(std::string_view bytes) {
  auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    ssize_t written = write(process_.master(), bytes.data(), bytes.size());
    if (written > 0) {
      // A write may take only part of the bytes; the rest goes out on the next turn, under the one
      // deadline set for the whole call.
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
  // Sleeping for the wait keeps the callers' loops from spinning while they go on checking whether
  // the process has ended.
  if (process_.master() < 0) {
    // The terminal is closed: nothing more can come.
    std::this_thread::sleep_for(wait);
    return false;
  }
  pollfd fd{process_.master(), POLLIN, 0};
  int ready = poll(&fd, 1, static_cast<int>(wait.count()));
  if (ready <= 0) return false;
  bool any = false;
  char buffer[4096];
  // Reading until nothing is left relies on a non-blocking master; a blocking one would hang here
  // after the last byte.
  for (;;) {
    ssize_t got = read(process_.master(), buffer, sizeof buffer);
    if (got > 0) {
      auto length = static_cast<std::size_t>(got);
      transcript_.append(buffer, length);
      // A read can end inside an escape sequence or a UTF-8 character, so the emulator is fed
      // pieces, not whole units.
      terminal_.feed({buffer, length});
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // End of file and other read errors leave here too; `any` still reports bytes taken before
    // them.
    return any;  // EAGAIN: all read for now
  }
}

void PtySession::pumpFor(Duration duration) {
  auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) pump(Duration{millisecondsLeft(deadline, Duration{50})});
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
    // Tested before the deadline, so a state already reached succeeds without pumping, and output
    // from the last slice still counts.
    if (done(*this)) return testing::AssertionSuccess();
    if (process_.checkEnded().kind != ExitStatus::Kind::Running) {
      drainAfterExit();
      // The awaited text may be among the last bytes, which only the drain has brought in.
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
  // Cells to the right are not compared: waiting for "12" also succeeds on "123".
  return waitFor([&](const PtySession& s) { return s.text(row, col, cells) == utf8; }, what.str(), timeout);
}

// Since rowText strips trailing blanks, a `utf8` that ends in a blank can never match.
testing::AssertionResult PtySession::waitForRow(int row, std::string_view utf8, Duration timeout) {
  std::ostringstream what;
  what << "row " << row << " reading \"" << utf8 << "\"";
  return waitFor([&](const PtySession& s) { return s.rowText(row) == utf8; }, what.str(), timeout);
}

void PtySession::resize(int rows, int cols) {
  // Output already waiting was written for the old size, so it goes to the emulator before the
  // change.
  while (pump(Duration{0})) {
  }
  // The emulator changes first, so that what the tool draws in answer to SIGWINCH meets the new
  // size.
  terminal_.resize(rows, cols);
  if (!process_.resize(rows, cols)) {
    ADD_FAILURE() << "TIOCSWINSZ failed: " << std::strerror(errno);
  }
}

void PtySession::signal(int sig) { process_.signal(sig); }

void PtySession::closeTerminal() { process_.closeMaster(); }

void PtySession::stopOutput(bool stopped) {
  if (tcflow(process_.slave(), stopped ? TCOOFF : TCOON) != 0)
    ADD_FAILURE() << "tcflow failed: " << std::strerror(errno);
}

ExitStatus PtySession::waitExit(Duration timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (const ExitStatus status = process_.checkEnded(); status.kind != ExitStatus::Kind::Running) {
      drainAfterExit();
      return status;
    }
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the tool did not end within " << timeout.count() << " ms\n" << describe();
      return process_.status();
    }
    // Pumping rather than sleeping keeps the terminal's buffer from filling, which could block the
    // tool in a write and stop it from ending.
    pump(Duration{millisecondsLeft(deadline, Duration{20})});
  }
}

Cell PtySession::cell(int row, int col) const { return terminal_.cell(row, col); }

std::string PtySession::text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length; ++c) console::appendUtf8(out, cell(row, c).ch);
  return out;
}

std::string PtySession::rowText(int row) const {
  std::string out = text(row, 1, cols());
  // For a blank row the search gives npos, and npos + 1 wraps to 0, which erases everything. For
  // "ab  " it gives 1, and erasing starts at 2.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found, nor are
// blanks at a row's end.
bool PtySession::screenContains(std::string_view utf8) const {
  for (int row = 1; row <= rows(); ++row) {
    if (rowText(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

Cursor PtySession::cursor() const { return terminal_.cursor(); }

// Does not pump: it shows the state as last taken in.
std::string PtySession::describe() const {
  std::ostringstream out;
  Cursor c = cursor();
  out << "tool: " << status().describe() << "; terminal " << cols() << "x" << rows() << ", "
      << (altScreen() ? "alternate" : "normal") << " screen, cursor at row " << c.row << ", column " << c.col
      << (c.visible ? " (visible)" : " (hidden)") << "\n";
  for (int row = 1; row <= rows(); ++row) {
    out << (row < 10 ? " " : "") << row << "|" << rowText(row) << "\n";
  }
  constexpr std::size_t kTail = 400;
  std::string_view tail = transcript_;
  // The size test keeps the unsigned subtraction from wrapping on a short transcript. Of 1000
  // bytes, the first 600 are dropped.
  if (tail.size() > kTail) tail.remove_prefix(tail.size() - kTail);
  out << "last bytes written by the tool (" << transcript_.size() << " in all): " << escaped(tail);
  return out.str();
}

TermiosSnapshot PtySession::termiosNow() const {
  termios settings{};
  tcgetattr(process_.slave(), &settings);
  return TermiosSnapshot::of(settings);
}

std::string PtySession::unreadInput() const { return testsupport::unreadInput(process_.slave()); }

}  // namespace e2e
