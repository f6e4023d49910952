// The machine a benchmark ran on, for the line it prints with its figures.
#pragma once

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace bench {

// The processor's model name, as the kernel gives it.
inline std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.starts_with("model name")) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return "unknown processor";
}

// "<processor>, <n> cores, <kernel> <release>".
inline std::string machine() {
  utsname name{};
  const std::string kernel = uname(&name) == 0 ? std::string(name.sysname) + " " + name.release : "unknown kernel";
  return cpuModel() + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + kernel;
}

}  // namespace bench
