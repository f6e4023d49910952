#include "support/child_process.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string_view>

extern char** environ;

namespace testsupport {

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
// variables of this process's environment would beat the UTF-8 locale.
bool overridesTerminal(std::string_view entry) {
  for (std::string_view name : {"LINES", "COLUMNS", "LANG", "LANGUAGE", "TERMCAP", "TERMINFO"}) {
    if (hasName(entry, name)) return true;
  }
  return entry.starts_with("LC_");
}

// The first executable `name` in the folders of PATH, as execvp() would
// find it; `name` itself when there is none, so that exec fails.
std::string lookUp(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    std::string candidate = folder.empty() ? name : std::string(folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return name;
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace

std::vector<std::string> childEnvironment(const std::string& term, const EnvChanges& changes) {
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

ExecImage::ExecImage(std::string program, std::vector<std::string> environment, std::vector<std::string> arguments)
    : path_(lookUp(program)),
      name_(std::move(program)),
      environment_(std::move(environment)),
      arguments_(std::move(arguments)) {
  argv_ = {name_.data()};
  for (std::string& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  for (std::string& entry : environment_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

void ExecImage::exec() const {
  // Ignored signals and a blocked mask survive exec: give the program the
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

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace testsupport
