// The line on Windows: a COM port through the communications API, a TCP
// connection through Winsock. Every wait is one WaitForMultipleObjects on
// the port's or socket's event and the Ctrl-C event, until the deadline.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>

#include "line/line.hpp"

namespace line {

namespace {

// Zero until a break arrives. Atomic because the console runs noteControl on a thread of its own.
// It stays set until the next SignalGuard is built, so each later waitFor ends at once.
std::atomic<int> caught{0};
HANDLE breakEvent = nullptr;  // set by the console control handler

// The number is stored before the event is set, so a wait woken by the event finds `caught`
// already nonzero. TRUE keeps the system's default handler from ending the process; other control
// events are passed on.
BOOL WINAPI noteControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  caught = 2;  // SIGINT's number, as on Linux
  if (breakEvent != nullptr) SetEvent(breakEvent);
  return TRUE;
}

Error errorOf(DWORD error) {
  const int code = static_cast<int>(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case WSAHOST_NOT_FOUND:
      return {Fault::NotFound, code};
    case ERROR_ACCESS_DENIED:  // a COM port another program has open is refused this way
    case ERROR_SHARING_VIOLATION:
      return {Fault::Busy, code};
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return {Fault::NotASerialLine, code};
    case WSAECONNREFUSED:
      return {Fault::Refused, code};
    case WSAETIMEDOUT:
      return {Fault::TimedOut, code};
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return {Fault::Reset, code};
    case ERROR_BROKEN_PIPE:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_NOT_CONNECTED:
    // The CancelIo in SerialLine::receive does not lead here, since the result of that cancelled
    // read is not turned into an error.
    case ERROR_OPERATION_ABORTED:
      return {Fault::Closed, code};
    default:
      return {Fault::Failed, code};
  }
}

DWORD millisecondsUntil(std::uint64_t deadlineMicros) {
  const std::uint64_t now = nowMicros();
  // Tested first because the unsigned subtraction below would wrap round for a deadline already
  // past.
  if (deadlineMicros <= now) return 0;
  // Rounded up: 2500 microseconds give 3 ms, and 1 gives 1 ms. Rounded down, the last fraction
  // would be a wait of 0 and waitFor would spin until the deadline.
  return static_cast<DWORD>((deadlineMicros - now + 999) / 1000);
}

// Waits for `handle` (only for the deadline when it is null) or for the
// Ctrl-C event: WAIT_OBJECT_0 when the handle is set, WAIT_TIMEOUT at the
// deadline, WAIT_FAILED with `interrupted` set after a Ctrl-C.
DWORD waitFor(HANDLE handle, std::uint64_t deadlineMicros, bool& interrupted) {
  interrupted = false;
  std::array<HANDLE, 2> handles{};
  DWORD count = 0;
  // The handle goes first so that index 0 means the handle. With a null handle the break event
  // takes index 0, which is why the test after the wait also looks at `handle`.
  if (handle != nullptr) handles[count++] = handle;
  if (breakEvent != nullptr) handles[count++] = breakEvent;
  for (;;) {
    // Read on every turn, before waiting: this catches a Ctrl-C that came before the call, and it
    // is where a wake-up by the break event ends.
    if (caught != 0) {
      interrupted = true;
      return WAIT_FAILED;
    }
    const DWORD wait = millisecondsUntil(deadlineMicros);
    DWORD ready = WAIT_TIMEOUT;
    if (count == 0) {
      Sleep(wait);
    } else {
      ready = WaitForMultipleObjects(count, handles.data(), FALSE, wait);
    }
    if (ready == WAIT_OBJECT_0 && handle != nullptr) return WAIT_OBJECT_0;
    if (ready == WAIT_FAILED) return WAIT_FAILED;
    // A wait may end slightly before the clock used here reaches the deadline; the loop then waits
    // out the rest.
    if (ready == WAIT_TIMEOUT && nowMicros() >= deadlineMicros) return WAIT_TIMEOUT;
  }
}

class SerialLine final : public Line {
public:
  // Takes over the open port. The saved state and timeouts are those found before openSerial
  // changed them, and the destructor puts them back while the handle is still open.
  SerialLine(HANDLE port, const DCB& saved, const COMMTIMEOUTS& savedTimeouts)
      : port_(port),
        saved_(saved),
        savedTimeouts_(savedTimeouts),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~SerialLine() override {
    SetCommState(port_, &saved_);
    SetCommTimeouts(port_, &savedTimeouts_);
    CloseHandle(port_);
    CloseHandle(event_);
  }

  void discardInput() override { PurgeComm(port_, PURGE_RXCLEAR); }

  Error send(std::span<const std::uint8_t> bytes) override {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    DWORD written = 0;
    // FALSE with ERROR_IO_PENDING is the normal start of an overlapped write. `overlapped` lives
    // on this stack frame, so the function may not return before the write has ended.
    if (WriteFile(port_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &overlapped) == FALSE &&
        GetLastError() != ERROR_IO_PENDING) {
      return errorOf(GetLastError());
    }
    // GetOverlappedResult waits until the bytes have left.
    if (GetOverlappedResult(port_, &overlapped, &written, TRUE) == FALSE) return errorOf(GetLastError());
    return {};
  }

  Received receive(std::span<std::uint8_t> into, std::uint64_t deadlineMicros) override {
    // The timeouts set at the opening make a read return at once with
    // what is there; an overlapped read of one byte waits for the next.
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    // The event is manual-reset and shared with send, which leaves it signalled; it must not pass
    // for the arrival of a byte.
    ResetEvent(event_);
    DWORD count = 0;
    if (ReadFile(port_, into.data(), static_cast<DWORD>(into.size()), &count, &overlapped) == FALSE) {
      if (GetLastError() != ERROR_IO_PENDING) return {0, errorOf(GetLastError())};
      bool interrupted = false;
      const DWORD ready = waitFor(event_, deadlineMicros, interrupted);
      if (ready != WAIT_OBJECT_0) {
        // Cancelling only asks for the end of the read. The blocking GetOverlappedResult after it
        // makes sure the driver no longer writes to `into` or `overlapped` once this function
        // returns.
        CancelIo(port_);
        GetOverlappedResult(port_, &overlapped, &count, TRUE);
        // Bytes that came between the end of the wait and the cancelling are kept. If a Ctrl-C
        // ended the wait, `caught` is still set and the next wait reports it.
        if (count > 0) return {count, {}};
        return {0, interrupted ? Error{Fault::Interrupted, 0} : Error{}};
      }
      if (GetOverlappedResult(port_, &overlapped, &count, FALSE) == FALSE) return {0, errorOf(GetLastError())};
    }
    return {count, {}};
  }

private:
  HANDLE port_;
  DCB saved_;
  COMMTIMEOUTS savedTimeouts_;
  HANDLE event_;
};

// Owns the socket and also the WSAStartup made by openTcp, which its destructor balances with
// WSACleanup after the socket and event are closed.
class TcpLine final : public Line {
public:
  explicit TcpLine(SOCKET socket) : socket_(socket), event_(WSACreateEvent()) {
    WSAEventSelect(socket_, event_, FD_READ | FD_CLOSE);
  }
  ~TcpLine() override {
    closesocket(socket_);
    WSACloseEvent(event_);
    WSACleanup();
  }

  void discardInput() override {
    std::array<char, 512> dropped{};
    // The socket is non-blocking, so the loop ends with an error as soon as nothing is left to
    // read, instead of waiting for more.
    while (recv(socket_, dropped.data(), static_cast<int>(dropped.size()), 0) > 0) {
    }
  }

  Error send(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const int count =
          ::send(socket_, reinterpret_cast<const char*>(bytes.data() + done), static_cast<int>(bytes.size() - done), 0);
      if (count == SOCKET_ERROR) {
        // The send buffer is full. `event_` is registered for reading and closing only and would
        // not tell when there is room, so the send is tried again after a pause.
        if (WSAGetLastError() != WSAEWOULDBLOCK) return errorOf(static_cast<DWORD>(WSAGetLastError()));
        Sleep(1);
        continue;
      }
      done += static_cast<std::size_t>(count);
    }
    return {};
  }

  Received receive(std::span<std::uint8_t> into, std::uint64_t deadlineMicros) override {
    for (;;) {
      // Reading comes before waiting: data may already be there, and recv is also what lets
      // Winsock signal FD_READ again.
      const int count = recv(socket_, reinterpret_cast<char*>(into.data()), static_cast<int>(into.size()), 0);
      if (count > 0) return {static_cast<std::size_t>(count), {}};
      if (count == 0) return {0, {Fault::Closed, 0}};
      if (WSAGetLastError() != WSAEWOULDBLOCK) return {0, errorOf(static_cast<DWORD>(WSAGetLastError()))};
      bool interrupted = false;
      const DWORD ready = waitFor(event_, deadlineMicros, interrupted);
      // Looked at before `ready`, since waitFor returns WAIT_FAILED for a Ctrl-C and the loop
      // would otherwise go round again.
      if (interrupted) return {0, {Fault::Interrupted, 0}};
      if (ready == WAIT_TIMEOUT) return {0, {}};
      // Reset before the next recv, not after it: a signal for data arriving between the two would
      // be wiped out, and the following wait would miss that data.
      WSAResetEvent(event_);
    }
  }

private:
  SOCKET socket_;
  WSAEVENT event_;
};

}  // namespace

std::string systemMessage(int systemError) {
  std::array<char, 512> text{};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(systemError), 0, text.data(), static_cast<DWORD>(text.size()), nullptr);
  std::string message(text.data(), length);
  // System texts usually end in a full stop and a line break: "Access is denied.\r\n" becomes
  // "Access is denied". A code without a text gives length 0 and so the numbered message below.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "erreur " + std::to_string(systemError) : message;
}

// A steady count unrelated to the time of day. Deadlines passed to the waits have to be built from
// this clock.
std::uint64_t nowMicros() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
  const auto rate = static_cast<std::uint64_t>(frequency.QuadPart);
  // Whole seconds and the remainder are scaled apart, as ticks * 1000000 would overflow 64 bits
  // after about 21 days at 10 MHz. At that rate 25000005 ticks give 2000000 + 500000 microseconds.
  return ticks / rate * 1000000U + ticks % rate * 1000000U / rate;
}

Opened openSerial(const std::string& device, const SerialSettings& settings) {
  // COM10 and above only open through the device namespace.
  const std::string path = device.rfind("\\\\.\\", 0) == 0 ? device : "\\\\.\\" + device;
  const std::wstring wide(path.begin(), path.end());
  // No sharing: the port is the tool's alone while it is open.
  const HANDLE port =
      CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) return {nullptr, errorOf(GetLastError())};
  DCB saved{};
  saved.DCBlength = sizeof saved;
  COMMTIMEOUTS savedTimeouts{};
  // An ordinary file opens just as well, and is turned away here. The error code is a fixed one
  // because a wrong file type sets no error of its own.
  if (GetFileType(port) != FILE_TYPE_CHAR || GetCommState(port, &saved) == FALSE ||
      GetCommTimeouts(port, &savedTimeouts) == FALSE) {
    CloseHandle(port);
    return {nullptr, {Fault::NotASerialLine, ERROR_INVALID_FUNCTION}};
  }
  // Starting from the port's own state keeps the driver's values in the fields not set below.
  DCB raw = saved;
  raw.BaudRate = settings.baud;
  raw.ByteSize = 8;
  raw.fBinary = TRUE;
  raw.fParity = settings.parity != Parity::None ? TRUE : FALSE;
  raw.Parity = settings.parity == Parity::Even ? EVENPARITY : settings.parity == Parity::Odd ? ODDPARITY : NOPARITY;
  raw.StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  raw.fOutxCtsFlow = FALSE;
  raw.fOutxDsrFlow = FALSE;
  raw.fDtrControl = DTR_CONTROL_ENABLE;
  raw.fRtsControl = RTS_CONTROL_ENABLE;
  raw.fOutX = FALSE;
  // With XON/XOFF on, the driver would take the bytes 0x11 and 0x13 out of binary data.
  raw.fInX = FALSE;
  raw.fErrorChar = FALSE;
  raw.fNull = FALSE;
  // Otherwise one parity or framing error would block all further reads and writes until
  // ClearCommError is called.
  raw.fAbortOnError = FALSE;
  // A read waits for the first byte (the wait below has the deadline),
  // then returns at the first millisecond without a byte: what has come.
  COMMTIMEOUTS timeouts{};
  // The total timeouts stay zero, meaning none, so a silent port leaves the read pending and
  // waitFor alone decides when to give up.
  timeouts.ReadIntervalTimeout = 1;
  if (SetCommState(port, &raw) == FALSE) {
    // Fetched before the clean-up calls, which may overwrite it.
    const DWORD error = GetLastError();
    SetCommState(port, &saved);
    CloseHandle(port);
    return {nullptr, {Fault::BadSettings, static_cast<int>(error)}};
  }
  SetCommTimeouts(port, &timeouts);
  return {std::make_unique<SerialLine>(port, saved, savedTimeouts), {}};
}

Opened openTcp(const TcpAddress& address, std::uint64_t deadlineMicros) {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return {nullptr, {Fault::Failed, 0}};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  if (getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found) != 0) {
    WSACleanup();
    return {nullptr, {Fault::NotFound, WSAHOST_NOT_FOUND}};
  }
  // Holds the reason of the latest failed candidate; this first value stands if no socket could be
  // created at all.
  Error last{Fault::NotFound, WSAHOST_NOT_FOUND};
  // All candidates share one deadline: if the first uses it up, the next ones get hardly any wait.
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    const SOCKET fd = socket(candidate->ai_family, candidate->ai_socktype, candidate->ai_protocol);
    if (fd == INVALID_SOCKET) continue;
    // WSAEventSelect also makes the socket non-blocking, so that connect
    // returns at once and the wait below keeps the deadline.
    const WSAEVENT event = WSACreateEvent();
    WSAEventSelect(fd, event, FD_CONNECT);
    int error = 0;
    if (connect(fd, candidate->ai_addr, static_cast<int>(candidate->ai_addrlen)) == SOCKET_ERROR) {
      error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) {
        bool interrupted = false;
        const DWORD ready = waitFor(event, deadlineMicros, interrupted);
        WSANETWORKEVENTS events{};
        WSAEnumNetworkEvents(fd, event, &events);
        // -1 marks a Ctrl-C, being no Winsock code. Otherwise the connection's own result counts,
        // 0 for success.
        error = interrupted ? -1 : ready == WAIT_TIMEOUT ? WSAETIMEDOUT : events.iErrorCode[FD_CONNECT_BIT];
      }
    }
    // Detaches the event before it is closed. The socket stays non-blocking, and TcpLine attaches
    // an event of its own.
    WSAEventSelect(fd, nullptr, 0);
    WSACloseEvent(event);
    if (error == 0) {
      freeaddrinfo(found);
      BOOL on = TRUE;
      // Without this, a small frame could be held back until earlier data is acknowledged.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
      return {std::make_unique<TcpLine>(fd), {}};
    }
    closesocket(fd);
    last = error == -1 ? Error{Fault::Interrupted, 0} : errorOf(static_cast<DWORD>(error));
    if (error == -1) break;
  }
  freeaddrinfo(found);
  WSACleanup();
  return {nullptr, last};
}

SignalGuard::SignalGuard() {
  caught = 0;
  // Created before the handler is installed, so the handler finds an event to set. The state is
  // global, so only one guard may live at a time.
  breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(noteControl, TRUE);
}

SignalGuard::~SignalGuard() {
  // The handler goes first, while its event still exists. `caught` is kept, so caughtSignal still
  // answers after the guard is gone.
  SetConsoleCtrlHandler(noteControl, FALSE);
  CloseHandle(breakEvent);
  breakEvent = nullptr;
}

bool sleepUntil(std::uint64_t deadlineMicros) {
  bool interrupted = false;
  waitFor(nullptr, deadlineMicros, interrupted);
  return !interrupted;
}

int caughtSignal() { return caught; }

// ExitProcess does not unwind the stack: a SerialLine still alive there would not put the port's
// settings back.
void endAsSignal(int) {
  // The status of a console program ended by Ctrl-C.
  ExitProcess(0xC000013AU);
}

}  // namespace line
