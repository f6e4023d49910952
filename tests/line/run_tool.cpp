#include "line/run_tool.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace linetest {

namespace {

// Reads both pipes to their end.
void drain(int outFd, int errFd, Result& result) {
  std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
  int open = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
  std::array<char, 4096> buffer{};
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t count = read(fds[i].fd, buffer.data(), buffer.size());
      if (count <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer.data(), static_cast<std::size_t>(count));
    }
  }
}

}  // namespace

// Starts the tool with `arguments`, as user `uid` when it is not -1.
Child start(const std::vector<std::string>& arguments, int uid, const std::string& input, int outFd) {
  std::vector<std::string> all{CRC16CALC_EXECUTABLE};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if ((outFd < 0 && pipe(out.data()) != 0) || pipe(err.data()) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(outFd >= 0 ? outFd : out[1], 1);
    dup2(err[1], 2);
    if (outFd < 0) close(out[0]);
    close(err[0]);
    if (uid != -1 && (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0)) _exit(126);
    setenv("LC_ALL", "C.UTF-8", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(err[1]);
  if (outFd >= 0) return {pid, -1, err[0]};
  close(out[1]);
  return {pid, out[0], err[0]};
}

Result finish(const Child& child) {
  Result result;
  drain(child.out, child.err, result);
  int status = 0;
  waitpid(child.pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

Result runTool(const std::vector<std::string>& arguments, int uid, const std::string& input) {
  return finish(start(arguments, uid, input));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace linetest
