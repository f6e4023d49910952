// The bytes for the terminal on their way: each update in one write on a
// descriptor that never blocks, what the terminal cannot take yet kept
// until it can, and the bytes that give the terminal back, written at the
// end and by a crash or a signal that ends the process.
#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <string>

namespace terminal {

class TerminalOutput {
public:
  // Writes to the terminal of fd, on a descriptor of its own opened without
  // blocking (fd itself when the terminal cannot be opened anew).
  explicit TerminalOutput(int fd);
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // Starts a session on the terminal: from now on the restore bytes give
  // it back, at close() or from a crash or a signal that ends the process.
  void open();
  // What gives the terminal back (at most 255 bytes).
  void setRestoreBytes(const std::string& bytes);
  // Drops what the terminal has not taken, if anything, then writes the
  // restore bytes: they arrive even when the terminal has stopped reading,
  // and the end never waits for it.
  void close();

  // One write; what the terminal cannot take yet waits (after what waits
  // already).
  void send(const std::string& bytes);
  // Whether bytes wait, and the descriptor to wait on for writability.
  bool waiting() const { return !pending_.empty(); }
  int fd() const { return fd_; }
  // Writes what waits, as far as the terminal takes it.
  void flush();

  // The error that made a write fail for good (the terminal is gone), or 0.
  int writeError() const { return writeError_; }

private:
  void discardQueued();
  bool writeSome(const char* bytes, std::size_t size, std::size_t& done);
  static void restoreAfterCrash();

  int fd_;
  bool ownFd_ = false;
  bool open_ = false;
  std::string pending_;
  int writeError_ = 0;
  // A copy a signal handler can read: the length is set last.
  std::array<char, 255> restore_{};
  volatile std::sig_atomic_t restoreLength_ = 0;

  // The output whose restore bytes a crash writes.
  static std::atomic<TerminalOutput*> crashTarget;
};

}  // namespace terminal
