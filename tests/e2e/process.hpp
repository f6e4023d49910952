// What the end-to-end tests need to start the tool as a child process and
// to tell how it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using Duration = std::chrono::milliseconds;

// Long enough for a loaded machine: a wait that runs out is a failure, so
// it must never be the normal way a test goes on.
inline constexpr Duration kDefaultTimeout{10000};

// The path of the executable under test, fixed at build time.
const char* toolExecutable();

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
// environment, applied in order over the inherited one.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The environment the tool runs with: the test's own, without what would
// override the terminal size or the locale, with TERM set to `term`, a UTF-8
// locale and the sound switched off, then `changes` applied.
std::vector<std::string> toolEnvironment(const std::string& term, const EnvChanges& changes);

// Everything the child needs to exec, built before fork() so that the child
// only calls async-signal-safe functions.
class ExecImage {
public:
  // argv[0] is the path; `arguments` follow it.
  ExecImage(std::string path, std::vector<std::string> environment, std::vector<std::string> arguments = {});
  // argv and envp point into the strings held here.
  ExecImage(const ExecImage&) = delete;
  ExecImage& operator=(const ExecImage&) = delete;

  // In the child: restores the signal dispositions and mask a shell would
  // give, then execs; never returns (exit status 127 when exec fails).
  [[noreturn]] void exec() const;

private:
  std::string path_;
  std::vector<std::string> environment_;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Waits for `pid` without blocking; the status once it has ended.
std::optional<ExitStatus> reapIfEnded(pid_t pid);

// Kills a child that is still running and reaps it.
void killAndReap(pid_t pid);

}  // namespace e2e
