// A MODBUS line: a serial port taken for the tool alone, or a TCP
// connection. The same interface on Linux (line_posix.cpp) and on Windows
// (line_windows.cpp); only they include system headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace line {

enum class Parity : std::uint8_t { None, Even, Odd };

// A serial line's settings; 8 data bits always.
struct SerialSettings {
  std::uint32_t baud = 19200;
  Parity parity = Parity::Even;
  int stopBits = 1;
};

// What went wrong with a line, and the system's error number behind it
// (errno, or GetLastError on Windows) for systemMessage().
enum class Fault : std::uint8_t {
  None,
  NotFound,          // no such device, or a host name that does not resolve
  PermissionDenied,  // the device may not be opened by this user
  Busy,              // another program holds the port
  NotASerialLine,    // a regular file, a directory, a device that is no serial line
  OwnTerminal,       // the terminal the program runs from (its keys would be the answer)
  BadSettings,       // a speed or setting the device refuses
  Refused,           // TCP: nobody listens on the port
  TimedOut,          // TCP: the connection was not made in time
  Closed,            // the device went away or the peer closed the connection
  Reset,             // TCP: the peer reset the connection
  Interrupted,       // a signal (Ctrl-C) ended the wait; see caughtSignal()
  Failed             // any other failure of the system
};

struct Error {
  Fault fault = Fault::None;
  int systemError = 0;

  bool failed() const { return fault != Fault::None; }
};

// The system's own description of `systemError`.
std::string systemMessage(int systemError);

// Microseconds on a clock that only goes forward.
std::uint64_t nowMicros();

class Line {
public:
  struct Received {
    std::size_t count = 0;  // bytes put in `into`; 0 without error: the deadline came
    Error error;
  };

  Line() = default;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  virtual ~Line() = default;

  // Drops what the input holds: bytes from before the request.
  virtual void discardInput() = 0;
  // Writes every byte, and on a serial line waits until they have left.
  virtual Error send(std::span<const std::uint8_t> bytes) = 0;
  // Blocks until bytes arrive, until `deadlineMicros` (nowMicros()'s
  // clock) or until a signal is caught, whichever comes first.
  virtual Received receive(std::span<std::uint8_t> into, std::uint64_t deadlineMicros) = 0;
};

struct Opened {
  std::unique_ptr<Line> line;
  Error error;
};

// Opens a serial device (a path; COM3 on Windows) in raw mode with
// `settings`, for this program alone. Its settings are put back, and the
// port let go, when the line is destroyed.
Opened openSerial(const std::string& device, const SerialSettings& settings);

// "HOST:PORT", "[IPv6]:PORT".
struct TcpAddress {
  std::string host;
  std::uint16_t port = 0;
};
// The address when `text` has that form; nullopt for a device name.
std::optional<TcpAddress> tcpAddress(std::string_view text);

// Connects to a MODBUS TCP server, waiting until `deadlineMicros` at most.
Opened openTcp(const TcpAddress& address, std::uint64_t deadlineMicros);

// While a SignalGuard lives, Ctrl-C (and on Linux SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGUSR2 and SIGALRM) does not end the program: it ends the wait of receive() with
// Fault::Interrupted, so that every line is closed and its settings put
// back first; endAsSignal() then ends the program as the signal would have.
class SignalGuard {
public:
  SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
  ~SignalGuard();
};

// Sleeps until `deadlineMicros`; false when a caught signal woke it.
bool sleepUntil(std::uint64_t deadlineMicros);

// The signal caught while a SignalGuard lived, 0 for none.
int caughtSignal();
// Ends the program as `signal` does by default.
[[noreturn]] void endAsSignal(int signal);

}  // namespace line
