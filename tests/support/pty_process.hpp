// The one way the tests, the benchmarks and the tools that drive the tool
// start a program in a pseudo-terminal: a new pseudo-terminal of the chosen
// size, the child in a session of its own with the terminal as its
// controlling terminal (its process group in the foreground) and as its
// standard input, output and error, and the master side for the caller.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"

namespace testsupport {

struct PtyLaunch {
  std::string program;                   // a path, or a name looked up in PATH
  std::vector<std::string> arguments;    // after argv[0]
  std::vector<std::string> environment;  // all of it (see childEnvironment)
  int rows = 25;
  int cols = 80;
  // The caller keeps the slave side open as well, so that the line's
  // settings can be read and its output stopped, even once the child has
  // ended. Without it only the child holds the line: closing the master
  // hangs it up, and the master reads end (EIO) once the child has gone.
  bool keepSlave = true;
  // Reads and writes on the master never block.
  bool nonBlocking = true;
  // The line is made raw (no echo, no line editing, no signal keys) before
  // the child starts.
  bool rawLine = false;
};

// What is waiting to be read on a terminal descriptor, taken without
// waiting; the descriptor's flags are as they were afterwards.
std::string unreadInput(int line);

// A pseudo-terminal with no process of its own: the master side, where a
// person types and the terminal shows, and the terminal side, which the
// code under test reads and writes. Both are closed on exec.
class PtyPair {
public:
  // Throws std::system_error when no pseudo-terminal can be had. A raw line
  // has no echo, no line editing and no signal keys.
  PtyPair(int rows, int cols, bool rawLine);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }      // -1 once closed
  int terminal() const { return terminal_; }  // -1 once closed
  void closeMaster();
  void closeTerminal();

  // Writes bytes at the master side, as typed; false when not all went.
  bool type(std::string_view bytes) const;
  // What the terminal side has not read yet.
  std::string unread() const { return unreadInput(terminal_); }

private:
  int master_ = -1;
  int terminal_ = -1;
};

class PtyProcess {
public:
  using Clock = std::chrono::steady_clock;

  // Throws std::system_error when no pseudo-terminal or process can be had.
  explicit PtyProcess(const PtyLaunch& launch);
  // Kills the child if it still runs, and closes both sides.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Taken first thing, before the environment, the pseudo-terminal and the
  // process are made.
  Clock::time_point started() const { return started_; }
  pid_t pid() const { return pid_; }
  int master() const { return pty_.master(); }   // -1 once closed
  int slave() const { return pty_.terminal(); }  // -1 when not kept
  // The line's settings as the child found them.
  const termios& lineAtStart() const { return lineAtStart_; }

  // Closes the master side, as a terminal window does when it is closed.
  void closeMaster();
  // Gives the terminal a new size; the kernel sends SIGWINCH to the
  // foreground process group. False (errno set) when it fails.
  bool resize(int rows, int cols);
  // Sends a signal to the child unless it has ended.
  void signal(int sig);

  // How the child ended, reaped without blocking; running() until then.
  ExitStatus checkEnded();
  // How it ended as last seen, without looking again.
  ExitStatus status() const { return status_; }

private:
  Clock::time_point started_;
  PtyPair pty_;
  pid_t pid_ = -1;
  ExitStatus status_;
  termios lineAtStart_{};
};

}  // namespace testsupport
