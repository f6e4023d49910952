// The tool run as a child process with its output and status collected,
// for the tests of --send and --split.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace linetest {

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts the tool with `arguments`, as user `uid` when it is not -1, with
// standard input from `input` (a path; empty for /dev/null) and standard
// output to `outFd` when it is given (a full device, a pipe whose reader
// has gone), to a pipe read by finish() otherwise.
Child start(const std::vector<std::string>& arguments, int uid = -1, const std::string& input = {}, int outFd = -1);
// Reads its output to the end and waits for it.
Result finish(const Child& child);
Result runTool(const std::vector<std::string>& arguments, int uid = -1, const std::string& input = {});

bool contains(const std::string& text, const std::string& part);

}  // namespace linetest
