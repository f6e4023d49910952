// The bytes for the terminal on their way: each update in one write on a
// descriptor that never blocks, and what the terminal cannot take yet kept
// until it can.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

class TerminalOutput {
public:
  // Writes on fd, which the caller keeps open and non-blocking.
  explicit TerminalOutput(int fd) : fd_(fd) {}

  // One write; what the terminal cannot take yet waits (after what waits
  // already).
  void send(const std::string& bytes);
  // Whether bytes wait, and the descriptor to wait on for writability.
  bool waiting() const { return !pending_.empty(); }
  int fd() const { return fd_; }
  // Writes what waits, as far as the terminal takes it.
  void flush();
  // The last bytes: what the terminal has not taken, if anything, is
  // dropped, then these are written. They arrive even when the terminal has
  // stopped reading, and the end waits for it a tenth of a second at most.
  void finish(std::string_view bytes);

  // The error that made a write fail for good (the terminal is gone), or 0.
  int writeError() const { return writeError_; }

private:
  void discardQueued();
  bool writeSome(const char* bytes, std::size_t size, std::size_t& done);

  int fd_;
  std::string pending_;
  int writeError_ = 0;
};

}  // namespace terminal
