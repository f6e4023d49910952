// Runs the tool in a pseudo-terminal and reads its screen back as a real
// terminal shows it: everything the tool writes goes through a terminal
// emulator of the same size.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "e2e/process.hpp"
#include "support/pty_process.hpp"
#include "support/terminal_emulator.hpp"

namespace e2e {

// The terminal's screen as the emulator reads it back.
using testsupport::Cell;
using testsupport::Cursor;
using testsupport::TermColour;
using enum testsupport::ConsoleColour;

// The settings of a terminal line that a tool may change and must put back.
struct TermiosSnapshot {
  tcflag_t iflag = 0;
  tcflag_t oflag = 0;
  tcflag_t cflag = 0;
  tcflag_t lflag = 0;
  std::array<cc_t, NCCS> cc{};

  static TermiosSnapshot of(const termios& t);
  bool operator==(const TermiosSnapshot&) const = default;
  // The fields that differ, for a failure message; empty when equal.
  std::string differencesFrom(const TermiosSnapshot& other) const;
};
void PrintTo(const TermiosSnapshot& snapshot, std::ostream* os);

struct PtyOptions {
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  EnvChanges env = {};  // applied after the defaults (see toolEnvironment)
  // Another program to start in the terminal instead of the tool, with its
  // arguments (for instance a shell that starts the tool as a job).
  std::vector<std::string> command = {};
  // The test holds the terminal's line open too, so that its settings can
  // be read after the tool ends (termiosNow(), stopOutput()). Without it
  // only the tool holds it, and closeTerminal() hangs the line up.
  bool keepLine = true;
};

class PtySession {
public:
  // Starts the tool in a new pseudo-terminal of the chosen size.
  explicit PtySession(const PtyOptions& options = {});
  // Kills the tool if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes as the terminal's keyboard sends them.
  void send(std::string_view bytes);

  // Processes the tool's output until `done` holds. On timeout, or when the
  // tool ends before `done` holds, the failure names `what` and shows the
  // screen.
  testing::AssertionResult waitFor(const std::function<bool(const PtySession&)>& done, std::string_view what,
                                   Duration timeout = kDefaultTimeout);
  // Waits until the cells from (row, col) on read `utf8`.
  testing::AssertionResult waitForText(int row, int col, std::string_view utf8, Duration timeout = kDefaultTimeout);
  // Waits until the whole row reads `utf8`, trailing blanks aside.
  testing::AssertionResult waitForRow(int row, std::string_view utf8, Duration timeout = kDefaultTimeout);
  // Processes the tool's output for a while, whatever it is.
  void pumpFor(Duration duration);

  // Changes the terminal's size as a terminal window does: the emulator
  // takes the new size and the kernel sends SIGWINCH to the tool.
  void resize(int rows, int cols);
  // Sends a signal to the tool's process.
  void signal(int sig);
  // Closes the terminal as a terminal window does when it is closed: the
  // master side goes, and with keepLine false the line hangs up. Nothing
  // more can be sent or read.
  void closeTerminal();
  // Stops the tool's output as flow control does (its writes then block or
  // fail with EAGAIN), or lets it flow again.
  void stopOutput(bool stopped);

  // Waits for the tool to end and then takes in all it wrote. On timeout
  // the test fails with the screen shown and the result is running().
  ExitStatus waitExit(Duration timeout = kDefaultTimeout);
  // How the tool ended so far, without waiting.
  ExitStatus status() const { return process_.status(); }

  int rows() const { return terminal_.rows(); }
  int cols() const { return terminal_.cols(); }
  Cell cell(int row, int col) const;  // 1-based
  // `length` cells from (row, col), as UTF-8.
  std::string text(int row, int col, int length) const;
  // The whole row as UTF-8, trailing blanks removed.
  std::string rowText(int row) const;
  bool screenContains(std::string_view utf8) const;
  Cursor cursor() const;
  bool altScreen() const { return terminal_.altScreen(); }
  // Every byte the tool wrote, in order.
  const std::string& transcript() const { return transcript_; }
  // The screen, cursor and state, for failure messages.
  std::string describe() const;

  // The settings of the tool's terminal line before it started, and now.
  TermiosSnapshot termiosAtStart() const { return termiosAtStart_; }
  TermiosSnapshot termiosNow() const;

  // What was typed and is still unread on the terminal's line (keepLine),
  // read without waiting: after the tool, what the shell would read.
  std::string unreadInput() const;

  pid_t pid() const { return process_.pid(); }

private:
  // Reads what the tool wrote, waiting at most `wait`; false when nothing came.
  bool pump(Duration wait);
  void drainAfterExit();

  testsupport::PtyProcess process_;
  testsupport::TerminalEmulator terminal_;
  std::string transcript_;
  TermiosSnapshot termiosAtStart_;
};

}  // namespace e2e
