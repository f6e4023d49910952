#include "e2e/process.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string_view>

extern char** environ;

namespace e2e {

const char* toolExecutable() { return CRC16CALC_EXECUTABLE; }

ExitStatus ExitStatus::fromWaitStatus(int status) {
  if (WIFEXITED(status)) return exited(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return signalled(WTERMSIG(status));
  return running();
}

std::string ExitStatus::describe() const {
  switch (kind) {
    case Kind::Running:
      return "still running";
    case Kind::Exited:
      return "exited with status " + std::to_string(value);
    case Kind::Signalled:
      return "killed by signal " + std::to_string(value) + " (" + strsignal(value) + ")";
  }
  return "?";
}

void PrintTo(const ExitStatus& status, std::ostream* os) { *os << status.describe(); }

namespace {

bool hasName(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
}

void setVariable(std::vector<std::string>& env, const std::string& name, const std::optional<std::string>& value) {
  std::erase_if(env, [&](const std::string& entry) { return hasName(entry, name); });
  if (value) env.push_back(name + "=" + *value);
}

// LINES and COLUMNS would beat the size of the pseudo-terminal; locale
// variables of the test's own environment would beat the UTF-8 locale.
bool overridesTerminal(std::string_view entry) {
  for (std::string_view name : {"LINES", "COLUMNS", "LANG", "LANGUAGE", "TERMCAP", "TERMINFO"}) {
    if (hasName(entry, name)) return true;
  }
  return entry.starts_with("LC_");
}

}  // namespace

std::vector<std::string> toolEnvironment(const std::string& term, const EnvChanges& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!overridesTerminal(*entry)) env.emplace_back(*entry);
  }
  setVariable(env, "TERM", term);
  setVariable(env, "LANG", "C.UTF-8");
  setVariable(env, "LC_ALL", "C.UTF-8");
  setVariable(env, "CRC16CALC_SOUND", "off");
  for (const auto& [name, value] : changes) setVariable(env, name, value);
  return env;
}

ExecImage::ExecImage(std::string path, std::vector<std::string> environment, std::vector<std::string> arguments)
    : path_(std::move(path)), environment_(std::move(environment)), arguments_(std::move(arguments)) {
  argv_ = {path_.data()};
  for (std::string& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  for (std::string& entry : environment_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

void ExecImage::exec() const {
  // Ignored signals and a blocked mask survive exec: give the tool the
  // defaults a shell would.
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGALRM}) {
    ::signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(path_.c_str(), argv_.data(), envp_.data());
  _exit(127);
}

std::optional<ExitStatus> reapIfEnded(pid_t pid) {
  int status = 0;
  pid_t got = 0;
  do {
    got = waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == pid) return ExitStatus::fromWaitStatus(status);
  return std::nullopt;
}

void killAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace e2e
