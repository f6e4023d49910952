// Runs the tool without a terminal, the way a shell pipeline or a script
// does: its standard input fed by the test, or /dev/null, or not open; its
// standard output and error read back, or sent where writes fail.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/process.hpp"

namespace e2e {

// Where the tool's standard input comes from.
enum class Input {
  Given,      // a pipe carrying PlainOptions::input (and what send() adds)
  DevNull,    // /dev/null: at its end at once
  Closed,     // not open at all
  Directory,  // the root directory: every read fails (EISDIR)
};

// Where the tool's standard output or error goes.
enum class Output {
  Captured,    // a pipe read back into PlainRun::out or err
  DevNull,     // /dev/null: every write succeeds
  DevFull,     // /dev/full: every write fails with ENOSPC
  Closed,      // not open at all: EBADF
  ReaderGone,  // a pipe whose reader has gone: EPIPE, and SIGPIPE
  ToOutput,    // standard error only: wherever standard output goes (2>&1)
};

struct PlainOptions {
  std::vector<std::string> arguments = {};  // after the program's name
  std::string input = {};
  Input in = Input::Given;
  Output out = Output::Captured;
  Output err = Output::Captured;
  EnvChanges env = {};  // applied after the defaults (see testsupport::childEnvironment)
  // With Input::Given, standard input stays open after `input` until
  // PlainProcess::closeInput().
  bool keepInputOpen = false;
  Duration timeout = kDefaultTimeout;  // for runPlain()
};

struct PlainRun {
  std::string out;  // all the tool wrote on standard output (and error, with ToOutput)
  std::string err;  // all it wrote on standard error
  ExitStatus status;

  // The lines of `out` and `err`, without their line ends.
  std::vector<std::string> outLines() const;
  std::vector<std::string> errLines() const;
};

// Splits text into lines without their line ends.
std::vector<std::string> splitLines(std::string_view text);

// The tool started without a terminal. While one runs, this process
// ignores SIGPIPE, so that a tool that ends before reading all its input
// does not kill the test.
class PlainProcess {
public:
  // Starts the tool; as much of `options.input` as the pipe takes is in it
  // before the tool starts.
  explicit PlainProcess(const PlainOptions& options);
  // Kills the tool if it still runs.
  ~PlainProcess();
  PlainProcess(const PlainProcess&) = delete;
  PlainProcess& operator=(const PlainProcess&) = delete;

  // Adds bytes to what standard input is fed (Input::Given, before closeInput()).
  void send(std::string_view bytes);
  // Closes standard input once all of it has been written.
  void closeInput();
  // Feeds the input and reads the output until `done` holds; false when
  // `timeout` passes or the tool ends first.
  bool pumpUntil(const std::function<bool(const PlainRun&)>& done, Duration timeout = kDefaultTimeout);
  // Closes standard input once it is fed, then reads the output until the
  // tool has ended and closed it. A tool still running after `timeout` is
  // killed, the test fails and the status is running().
  const PlainRun& finish(Duration timeout = kDefaultTimeout);

  const PlainRun& run() const { return run_; }

private:
  // Writes input and reads output, waiting at most `wait` for either.
  void pump(Duration wait);
  void feed();
  bool outputOpen() const { return out_ >= 0 || err_ >= 0; }

  pid_t pid_ = -1;
  int in_ = -1;   // the pipe to standard input, while open
  int out_ = -1;  // the pipes from standard output and error, until their end
  int err_ = -1;
  std::string pending_;  // input not written yet
  bool closeWhenFed_ = false;
  struct sigaction previousSigpipe_ {};
  PlainRun run_;
};

// Starts the tool, feeds it `options.input`, closes its standard input and
// collects what it writes until it ends. A tool still running after
// `options.timeout` is killed and the test fails.
PlainRun runPlain(const PlainOptions& options);

}  // namespace e2e
