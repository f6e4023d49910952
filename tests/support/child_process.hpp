// Starting a program as a child process and telling how it ended, for the
// end-to-end tests, the benchmarks and the tools that drive the tool: the
// environment it runs with, its exec prepared before fork(), and the wait.
#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// How a child process ended, or that it has not ended yet.
struct ExitStatus {
  enum class Kind { Running, Exited, Signalled };
  Kind kind = Kind::Running;
  int value = 0;  // exit code or signal number

  static ExitStatus running() { return {}; }
  static ExitStatus exited(int code) { return {Kind::Exited, code}; }
  static ExitStatus signalled(int signal) { return {Kind::Signalled, signal}; }
  static ExitStatus fromWaitStatus(int status);

  std::string describe() const;
  bool operator==(const ExitStatus&) const = default;
};
void PrintTo(const ExitStatus& status, std::ostream* os);

// Variables to set (a value) or to remove (no value) in the child's
// environment, applied in order.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The environment a program under test runs with: this process's own,
// without what would override the terminal size or the locale (LINES,
// COLUMNS, LANG, LANGUAGE, LC_*, TERMCAP, TERMINFO), with TERM set to
// `term`, the UTF-8 locale and the tool's sound switched off, then
// `changes` applied.
std::vector<std::string> childEnvironment(const std::string& term, const EnvChanges& changes);

// Everything the child needs to exec, built before fork() so that the child
// only calls async-signal-safe functions.
class ExecImage {
public:
  // `program` is a path, or a name without a slash looked up in PATH now;
  // it is also argv[0], and `arguments` follow it.
  ExecImage(std::string program, std::vector<std::string> environment, std::vector<std::string> arguments = {});
  // argv and envp point into the strings held here.
  ExecImage(const ExecImage&) = delete;
  ExecImage& operator=(const ExecImage&) = delete;

  // In the child: restores the signal dispositions and mask a shell would
  // give, then execs; never returns (exit status 127 when exec fails).
  [[noreturn]] void exec() const;

private:
  std::string path_;
  std::string name_;
  std::vector<std::string> environment_;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Waits for `pid` without blocking; the status once it has ended.
std::optional<ExitStatus> reapIfEnded(pid_t pid);

// Kills a child that is still running and reaps it.
void killAndReap(pid_t pid);

// Closes `fd` unless it is -1, and sets it to -1.
void closeFd(int& fd);

}  // namespace testsupport
