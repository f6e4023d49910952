/*
 * Runs a console program under test in two ways and hands back what it showed, wrote and returned.
 * PseudoConsoleSession starts it on an 80 by 25 pseudo console, joins that console, writes key
 * records into its input buffer and reads the screen cells back; tests poll with waitFor, then
 * call waitExit before standardError. runPlain instead connects the three standard streams to
 * pipes or given handles and returns once the program has ended or its wait runs out. A process
 * has one console at a time, so a session replaces the test's own and sessions must not overlap.
 */
#include "pseudo_console.hpp"

#include <chrono>
#include <thread>

namespace wintest {
namespace {

// Each opening of CONOUT$ gives the screen buffer active at that moment, which is why the screen
// readers below open it afresh rather than keep one handle.
HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// Reads a pipe to its end on a thread of its own: the pseudo console
// blocks when what it sends is not read.
DWORD WINAPI drainPipe(void* pipe) {
  char buffer[4096];
  DWORD got = 0;
  // Ends on a failed read, as when the last write end is closed, or on a read of zero bytes.
  while (ReadFile(static_cast<HANDLE>(pipe), buffer, sizeof buffer, &got, nullptr) != 0 && got != 0) {
  }
  return 0;
}

// Blocks until every write end of the pipe is closed, so the caller must first close its own copy.
std::string readAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) != 0 && got != 0) text.append(buffer, got);
  return text;
}

// The test's environment with more variables, as CreateProcessW takes it.
std::wstring environmentBlock(const std::vector<std::wstring>& extra) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* p = own; *p != L'\0'; p += wcslen(p) + 1) block.append(p).push_back(L'\0');
  FreeEnvironmentStringsW(own);
  for (const std::wstring& variable : extra) block.append(variable).push_back(L'\0');
  // The block ends with an empty string: A=1 and B=2 are laid out as A=1, NUL, B=2, NUL, NUL.
  block.push_back(L'\0');
  return block;
}

// The program is quoted so that a folder name with spaces stays one argument; the arguments go in
// as written, and the caller quotes them where needed.
std::wstring commandLine(const std::wstring& arguments, const std::wstring& program = toolPath()) {
  std::wstring command = L"\"" + program + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  return command;
}

std::wstring trimmed(std::wstring text) {
  const std::size_t end = text.find_last_not_of(L' ');
  // With nothing but blanks there is no last character and the whole text goes, so a blank row
  // reads as an empty string.
  text.erase(end == std::wstring::npos ? 0 : end + 1);
  return text;
}

}  // namespace

std::wstring programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  // The trailing separator is kept, so a file name can be appended directly.
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring toolPath() { return programFolder() + L"crc16calc.exe"; }

// Any step that fails returns early and leaves started_ unset by this constructor; tests check
// started() before using the session.
PseudoConsoleSession::PseudoConsoleSession(const std::wstring& arguments, const std::vector<std::wstring>& environment,
                                           const std::wstring& program) {
  HANDLE inputRead = nullptr;
  HANDLE outputWrite = nullptr;
  if (CreatePipe(&inputRead, &inputWrite_, nullptr, 0) == 0) return;
  if (CreatePipe(&outputRead_, &outputWrite, nullptr, 0) == 0) return;
  if (CreatePseudoConsole(COORD{80, 25}, inputRead, outputWrite, 0, &console_) != S_OK) return;
  // The pseudo console holds its own duplicates of these two ends. Keeping outputWrite open here
  // would stop drainPipe from ever seeing the end of the output.
  CloseHandle(inputRead);
  CloseHandle(outputWrite);
  drainThread_ = CreateThread(nullptr, 0, &drainPipe, outputRead_, 0, nullptr);

  // Standard error to a pipe of the test's; no other standard handle, so
  // that the tool finds the console by name, as it must on a pseudo console.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE errorWrite = nullptr;
  if (CreatePipe(&errorRead_, &errorWrite, &inherit, 0) == 0) return;
  // The tool must inherit the write end alone; the read end stays with the test.
  SetHandleInformation(errorRead_, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdError = errorWrite;
  SIZE_T size = 0;
  // The first call has no list to fill and just reports the size needed; the second initialises
  // the list in that much memory.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list(size);
  info.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  InitializeProcThreadAttributeList(info.lpAttributeList, 1, 0, &size);
  // The attribute's value is the console handle itself, not a pointer to it.
  UpdateProcThreadAttribute(info.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_, sizeof console_,
                            nullptr, nullptr);
  std::wstring command = commandLine(arguments, program);
  std::wstring block = environmentBlock(environment);
  const BOOL created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                      EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr,
                                      &info.StartupInfo, &process_);
  DeleteProcThreadAttributeList(info.lpAttributeList);
  // Once the test's copy is closed, the tool's exit ends the pipe and readAll in standardError can
  // return.
  CloseHandle(errorWrite);
  if (created == 0) return;

  // The test joins the tool's console to type into it and read it back.
  FreeConsole();
  // The new process may not be attached to its console yet, so this retries for about two seconds
  // (200 times 10 ms). If it never succeeds, opening the console names below is what fails.
  for (int attempt = 0; attempt < 200 && AttachConsole(process_.dwProcessId) == 0; ++attempt) Sleep(10);
  input_ = openConsole(L"CONIN$");
  output_ = openConsole(L"CONOUT$");
  started_ = input_ != INVALID_HANDLE_VALUE && output_ != INVALID_HANDLE_VALUE;
}

// The order matters: the tool is ended first, then the test leaves the console, then the pseudo
// console is closed while drainThread_ still reads, since closing may wait for its last output to
// be taken. That close ends the pipe and so the thread, and outputRead_ can go after it.
PseudoConsoleSession::~PseudoConsoleSession() {
  if (process_.hProcess != nullptr) {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
  FreeConsole();
  if (console_ != nullptr) ClosePseudoConsole(console_);
  if (inputWrite_ != nullptr) CloseHandle(inputWrite_);
  if (drainThread_ != nullptr) {
    WaitForSingleObject(drainThread_, 5000);
    CloseHandle(drainThread_);
  }
  if (outputRead_ != nullptr) CloseHandle(outputRead_);
  if (errorRead_ != nullptr) CloseHandle(errorRead_);
}

// Sends a key down and its key up in one write, so no other input falls between them. The
// character is given apart from the key: Ctrl-C is 'C' with character 3 and the Ctrl state.
void PseudoConsoleSession::press(WORD virtualKey, wchar_t character, DWORD state) {
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    key.bKeyDown = i == 0 ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = state;
  }
  DWORD written = 0;
  WriteConsoleInputW(input_, records, 2, &written);
}

void PseudoConsoleSession::type(const std::wstring& text) {
  for (const wchar_t c : text) {
    // The low byte is the virtual key and bit 0x100 means Shift: on a US layout 'S' gives 0x153,
    // key 0x53 with Shift. A character without a key is sent as key 0 and carried by its character
    // alone.
    const SHORT scan = VkKeyScanW(c);
    const WORD virtualKey = c == L'\r' ? VK_RETURN : scan == -1 ? 0 : static_cast<WORD>(scan & 0xFF);
    press(virtualKey, c, (scan & 0x100) != 0 ? SHIFT_PRESSED : 0);
  }
}

void PseudoConsoleSession::resize(SHORT columns, SHORT rows) {
  HANDLE active = openConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(active, &info);
  const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  const COORD size{columns, rows};
  // Growing: the buffer first; shrinking: the window first.
  if (columns >= info.dwSize.X && rows >= info.dwSize.Y) {
    // The window may never be larger than its buffer, which sets the order of the two calls in
    // each branch.
    SetConsoleScreenBufferSize(active, size);
    SetConsoleWindowInfo(active, TRUE, &window);
  } else {
    SetConsoleWindowInfo(active, TRUE, &window);
    SetConsoleScreenBufferSize(active, size);
  }
  CloseHandle(active);
}

// Cells come row by row, 80 to a row, so index 80 is row 2, column 1.
std::vector<CHAR_INFO> PseudoConsoleSession::cells() const {
  std::vector<CHAR_INFO> cells(std::size_t{80} * 25);
  HANDLE active = openConsole(L"CONOUT$");
  SMALL_RECT region{0, 0, 79, 24};
  ReadConsoleOutputW(active, cells.data(), COORD{80, 25}, COORD{0, 0}, &region);
  CloseHandle(active);
  return cells;
}

std::wstring PseudoConsoleSession::rowText(int row) const {
  const std::vector<CHAR_INFO> all = cells();
  std::wstring text;
  // Rows count from 1, as in the reference screens: row 12 starts at cell 880.
  const auto first = static_cast<std::size_t>(row - 1) * 80;
  for (std::size_t column = 0; column < 80; ++column) text += all[first + column].Char.UnicodeChar;
  return trimmed(text);
}

Cursor PseudoConsoleSession::cursor() const {
  HANDLE active = openConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO shape{};
  GetConsoleScreenBufferInfo(active, &info);
  GetConsoleCursorInfo(active, &shape);
  CloseHandle(active);
  // The console counts from 0; rows and columns are handed out from 1.
  return {shape.bVisible != 0, info.dwCursorPosition.Y + 1, info.dwCursorPosition.X + 1};
}

DWORD PseudoConsoleSession::inputMode() const {
  DWORD mode = 0;
  // The console has a single input buffer, so input_ still shows its mode after the tool has
  // exited.
  GetConsoleMode(input_, &mode);
  return mode;
}

COORD PseudoConsoleSession::bufferSize() const {
  HANDLE active = openConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(active, &info);
  CloseHandle(active);
  return info.dwSize;
}

// The condition is tested before the clock, so it runs at least once even with a zero limit, and
// one that already holds returns without sleeping.
bool PseudoConsoleSession::waitFor(const std::function<bool()>& condition, double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(10);
  }
  return true;
}

bool PseudoConsoleSession::waitForRow(int row, const std::wstring& text, double seconds) const {
  return waitFor([&] { return rowText(row) == text; }, seconds);
}

std::optional<DWORD> PseudoConsoleSession::waitExit(double seconds) {
  // An empty result means the tool was still running when the time ran out; it is not ended here.
  if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) return std::nullopt;
  DWORD status = 0;
  GetExitCodeProcess(process_.hProcess, &status);
  return status;
}

std::string PseudoConsoleSession::standardError() {
  // The pipe can be read to its end once; later calls return the text kept in error_. Called while
  // the tool still runs, this blocks until it exits.
  if (errorRead_ == nullptr) return error_;
  error_ += readAll(errorRead_);
  CloseHandle(errorRead_);
  errorRead_ = nullptr;
  return error_;
}

PlainRun runPlain(const std::wstring& arguments, const std::string& input) {
  // The temporary options last until the other overload returns, which the feeder thread needs
  // because it holds them by reference.
  return runPlain(arguments, PlainOptions{.input = input});
}

PlainRun runPlain(const std::wstring& arguments, const PlainOptions& options) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
         errWrite = nullptr;
  // A pipe is made when neither a handle nor noInput is given. With noInput the tool gets a null
  // standard input, unless a handle is set too.
  const bool fed = options.inputHandle == nullptr && !options.noInput;
  if (fed) {
    CreatePipe(&inRead, &inWrite, &inherit, 0);
    // If the tool inherited this write end, its own copy would keep its input from ever ending.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  }
  CreatePipe(&outRead, &outWrite, &inherit, 0);
  CreatePipe(&errRead, &errWrite, &inherit, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  if (options.readerGone) {
    // With the read end closed before the start, the tool's first write already finds no reader.
    CloseHandle(outRead);
    outRead = nullptr;
  }
  STARTUPINFOW info{};
  info.cb = sizeof info;
  info.dwFlags = STARTF_USESTDHANDLES;
  info.hStdInput = fed ? inRead : options.inputHandle;
  info.hStdOutput = outWrite;
  info.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  std::wstring command = commandLine(arguments);
  PlainRun run;
  // No console of its own: the tool sees pipes only.
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | DETACHED_PROCESS, nullptr,
                     nullptr, &info, &process) == 0) {
    // Stands for a tool that could not be started, apart from the statuses the tests expect.
    run.status = 1000;
    return run;
  }
  // The test's copies of the tool's ends go now: the output reads could not end otherwise, and a
  // write to a tool that exited without reading would block instead of failing.
  if (fed) CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  // Input, output and errors are served at once, because a pipe holds a limited amount: a tool
  // blocked on a full one would stall a test busy with another. Closing inWrite is the end of
  // input the tool sees.
  std::thread feeder([inWrite, &options] {
    if (inWrite == nullptr) return;
    DWORD written = 0;
    if (!options.input.empty()) {
      WriteFile(inWrite, options.input.data(), static_cast<DWORD>(options.input.size()), &written, nullptr);
    }
    CloseHandle(inWrite);
  });
  std::thread errors([errRead, &run] { run.err = readAll(errRead); });
  if (outRead != nullptr) run.out = readAll(outRead);
  // Both threads use locals of this call, so they are joined before run is returned.
  errors.join();
  feeder.join();
  WaitForSingleObject(process.hProcess, 10000);
  GetExitCodeProcess(process.hProcess, &run.status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (outRead != nullptr) CloseHandle(outRead);
  CloseHandle(errRead);
  return run;
}

}  // namespace wintest
