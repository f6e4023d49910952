// Key records as the Windows console delivers them, turned into PC keys.
#include <gtest/gtest.h>

#include "windows/key_records.hpp"

namespace windows {
namespace {

using Kind = KeyEvent::Kind;

struct Case {
  const char* name;
  BOOL down;
  WORD virtualKey;
  wchar_t character;
  DWORD state;
  KeyEvent expected;
};

KeyEvent key(std::uint8_t code, std::uint8_t scan = 0) { return {Kind::Key, console::Key{code, scan}}; }
const KeyEvent kNothing{};
const KeyEvent kBreak{Kind::Break, {}};

TEST(KeyRecords, TranslateAsAPcKeyboard) {
  const DWORD altGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
  const Case cases[] = {
      {"letter", TRUE, 'A', L'a', 0, key('a')},
      {"release", FALSE, 'A', L'a', 0, kNothing},
      {"e acute through code page 437", TRUE, 0, L'\u00e9', 0, key(130)},
      {"box drawing", TRUE, 0, L'\u2554', 0, key(201)},
      {"no code page 437 code", TRUE, 0, L'\u20ac', 0, kNothing},
      {"lone surrogate", TRUE, 0, static_cast<wchar_t>(0xD83D), 0, kNothing},
      {"Enter", TRUE, VK_RETURN, L'\r', 0, key(13)},
      {"Backspace", TRUE, VK_BACK, 8, 0, key(8)},
      {"Esc", TRUE, VK_ESCAPE, 27, 0, key(27)},
      {"F1", TRUE, VK_F1, 0, 0, key(0, 59)},
      {"Shift-F1", TRUE, VK_F1, 0, SHIFT_PRESSED, key(0, 84)},
      {"Ctrl-F1", TRUE, VK_F1, 0, LEFT_CTRL_PRESSED, key(0, 94)},
      {"Alt-F1", TRUE, VK_F1, 0, LEFT_ALT_PRESSED, key(0, 104)},
      {"F12", TRUE, VK_F12, 0, 0, key(0, 134)},
      {"Left", TRUE, VK_LEFT, 0, ENHANCED_KEY, key(0, 75)},
      {"Shift-Left keeps its code", TRUE, VK_LEFT, 0, ENHANCED_KEY | SHIFT_PRESSED, key(0, 75)},
      {"Ctrl-Left", TRUE, VK_LEFT, 0, ENHANCED_KEY | RIGHT_CTRL_PRESSED, key(0, 115)},
      {"Delete", TRUE, VK_DELETE, 0, ENHANCED_KEY, key(0, 83)},
      {"Home", TRUE, VK_HOME, 0, ENHANCED_KEY, key(0, 71)},
      {"Page Down", TRUE, VK_NEXT, 0, ENHANCED_KEY, key(0, 81)},
      {"Alt-x", TRUE, 'X', L'x', LEFT_ALT_PRESSED, key(0, 45)},
      {"Alt-1", TRUE, '1', L'1', LEFT_ALT_PRESSED, key(0, 120)},
      {"AltGr-@ is a character", TRUE, '0', L'@', altGr, key('@')},
      {"Shift-Tab", TRUE, VK_TAB, L'\t', SHIFT_PRESSED, key(0, 15)},
      {"Tab", TRUE, VK_TAB, L'\t', 0, key(9)},
      {"Ctrl-C", TRUE, 'C', 3, LEFT_CTRL_PRESSED, kBreak},
      {"Ctrl-Break", TRUE, VK_CANCEL, 3, LEFT_CTRL_PRESSED, kBreak},
      {"Ctrl-A is a character", TRUE, 'A', 1, LEFT_CTRL_PRESSED, key(1)},
      {"Shift alone", TRUE, VK_SHIFT, 0, SHIFT_PRESSED, kNothing},
      {"keypad digit under Alt", TRUE, VK_NUMPAD6, 0, LEFT_ALT_PRESSED, kNothing},
      {"keypad Home under Alt, Num Lock off", TRUE, VK_HOME, 0, LEFT_ALT_PRESSED, kNothing},
      {"grey Home under Alt", TRUE, VK_HOME, 0, LEFT_ALT_PRESSED | ENHANCED_KEY, key(0, 151)},
      {"Alt released with a composed character", FALSE, VK_MENU, L'\u00e7', 0, key(135)},
  };
  for (const Case& c : cases) {
    KEY_EVENT_RECORD record{};
    record.bKeyDown = c.down;
    record.wRepeatCount = 1;
    record.wVirtualKeyCode = c.virtualKey;
    record.uChar.UnicodeChar = c.character;
    record.dwControlKeyState = c.state;
    const KeyEvent got = translateKey(record);
    EXPECT_EQ(got.kind, c.expected.kind) << c.name;
    EXPECT_EQ(got.key, c.expected.key) << c.name << ": " << int{got.key.code} << "/" << int{got.key.scan};
  }
}

}  // namespace
}  // namespace windows
