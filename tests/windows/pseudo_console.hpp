// crc16calc.exe started on a pseudo console of 80 × 25, as a user's
// console: the test types key records into its input and reads its cells,
// cursor and active buffer back. The test process attaches to that console
// for the session, so one session runs at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wintest {

// The folder the test program is in, where crc16calc.exe is built too.
std::wstring programFolder();
std::wstring toolPath();

struct Cursor {
  bool visible = false;
  int row = 1;     // 1-based
  int column = 1;  // 1-based
};

class PseudoConsoleSession {
public:
  // Starts the tool (or another program) with these arguments and
  // environment variables, as NAME=value, added to the test's own.
  explicit PseudoConsoleSession(const std::wstring& arguments = L"", const std::vector<std::wstring>& environment = {},
                                const std::wstring& program = toolPath());
  ~PseudoConsoleSession();
  PseudoConsoleSession(const PseudoConsoleSession&) = delete;
  PseudoConsoleSession& operator=(const PseudoConsoleSession&) = delete;

  bool started() const { return started_; }
  HANDLE process() const { return process_.hProcess; }

  // Types the characters, one key record each (down and up).
  void type(const std::wstring& text);
  // One key press: virtual key, character (0 for none), modifier state.
  void press(WORD virtualKey, wchar_t character = 0, DWORD state = 0);

  // The active buffer's window and the buffer take this size, as when the
  // user resizes the window.
  void resize(SHORT columns, SHORT rows);

  // What the active screen buffer shows now (80 × 25 cells from the top).
  std::vector<CHAR_INFO> cells() const;
  std::wstring rowText(int row) const;  // without trailing blanks
  Cursor cursor() const;
  // The console input's mode.
  DWORD inputMode() const;
  // The active buffer's size.
  COORD bufferSize() const;

  // Waits (at most `seconds`) until the condition holds.
  bool waitFor(const std::function<bool()>& condition, double seconds = 10) const;
  bool waitForRow(int row, const std::wstring& text, double seconds = 10) const;

  // Waits for the tool to end; its exit status, or nothing after the time.
  std::optional<DWORD> waitExit(double seconds = 10);
  // Everything the tool wrote to standard error (UTF-8).
  std::string standardError();

private:
  HPCON console_ = nullptr;
  HANDLE inputWrite_ = nullptr;
  HANDLE outputRead_ = nullptr;
  HANDLE errorRead_ = nullptr;
  HANDLE drainThread_ = nullptr;
  PROCESS_INFORMATION process_{};
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;  // the console's output, to check it opens
  bool started_ = false;
  std::string error_;
};

// A run of the tool without a console: standard input from `input`,
// standard output and error captured.
struct PlainRun {
  DWORD status = 0;
  std::string out;
  std::string err;
};
PlainRun runPlain(const std::wstring& arguments, const std::string& input);

// The same with standard input and output chosen: a pipe fed `input`, or a
// handle of the test's (a file: the tool shares its position), or none at
// all; standard output captured, or a pipe whose reader has gone.
struct PlainOptions {
  std::string input = {};
  HANDLE inputHandle = nullptr;  // inheritable; used when set
  bool noInput = false;
  bool readerGone = false;
};
PlainRun runPlain(const std::wstring& arguments, const PlainOptions& options);

}  // namespace wintest
