// The smallest Windows console program that echoes keys as the tool does:
// ReadConsoleInputW for each key, WriteConsoleOutputW of the one cell, on a
// screen buffer of its own. Ends on Esc. The benchmark's floor. With
// --wait it first waits for the input in WaitForMultipleObjects, as the
// tool does, beside a waitable timer that is never set.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  const bool wait = argc > 1 && std::wstring(argv[1]) == L"--wait";
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
  SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  SetConsoleActiveScreenBuffer(buffer);
  SHORT column = 0;
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    HANDLE handles[2] = {input, timer};
    if (wait) WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (ReadConsoleInputW(input, &record, 1, &got) == 0) return 1;
    if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == 0) continue;
    const wchar_t c = record.Event.KeyEvent.uChar.UnicodeChar;
    if (c == 27) return 0;
    if (c == 0) continue;
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = c;
    cell.Attributes = 7;
    SMALL_RECT region{column, 11, column, 11};
    WriteConsoleOutputW(buffer, &cell, COORD{1, 1}, COORD{0, 0}, &region);
    column = static_cast<SHORT>((column + 1) % 80);
  }
}
