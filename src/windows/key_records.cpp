#include "windows/key_records.hpp"

#include <optional>

#include "keys/key_table.hpp"
#include "platform/cp437.hpp"
#include "platform/pc_keys.hpp"

namespace windows {
namespace {

using console::Named;

// The key table, which cannot see this header, gives the virtual key
// codes as numbers: they are Win32's.
constexpr unsigned virtualKeyOf(Named key) {
  for (const keys::KeyRow& row : keys::kKeyRows) {
    if (row.key == key) return row.virtualKey;
  }
  return 0;
}
static_assert(virtualKeyOf(Named::Up) == VK_UP && virtualKeyOf(Named::Down) == VK_DOWN &&
              virtualKeyOf(Named::Left) == VK_LEFT && virtualKeyOf(Named::Right) == VK_RIGHT);
static_assert(virtualKeyOf(Named::Home) == VK_HOME && virtualKeyOf(Named::End) == VK_END &&
              virtualKeyOf(Named::PageUp) == VK_PRIOR && virtualKeyOf(Named::PageDown) == VK_NEXT);
static_assert(virtualKeyOf(Named::Insert) == VK_INSERT && virtualKeyOf(Named::Delete) == VK_DELETE);
static_assert(virtualKeyOf(Named::F1) == VK_F1 && virtualKeyOf(Named::F12) == VK_F12);

// The keypad keys that, with Num Lock off, type an Alt+keypad code.
bool keypadDigit(WORD virtualKey, DWORD state) {
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) return true;
  if ((state & ENHANCED_KEY) != 0) return false;  // the grey keys beside
  switch (virtualKey) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
      return true;
    default:
      return false;
  }
}

KeyEvent keyOf(console::Key key) { return {KeyEvent::Kind::Key, key}; }

KeyEvent characterOf(wchar_t c) {
  const std::optional<std::uint8_t> code = console::unicodeToCp437(static_cast<char32_t>(c));
  if (!code || *code == 0) return {};
  return keyOf(console::Key{*code, 0});
}

}  // namespace

KeyEvent translateKey(const KEY_EVENT_RECORD& record) {
  const DWORD state = record.dwControlKeyState;
  const WORD virtualKey = record.wVirtualKeyCode;
  const wchar_t c = record.uChar.UnicodeChar;
  const bool altGr = (state & RIGHT_ALT_PRESSED) != 0 && (state & LEFT_CTRL_PRESSED) != 0;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool ctrl = !altGr && (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = !altGr && (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;

  if (record.bKeyDown == 0) {
    if (virtualKey == VK_MENU && c != 0) return characterOf(c);
    return {};
  }
  if (virtualKey == VK_CANCEL || (c == 3 && !altGr)) return {KeyEvent::Kind::Break, {}};
  if (alt && keypadDigit(virtualKey, state)) return {};
  // Surrogates have no code page 437 code.
  if (c >= 0xD800 && c <= 0xDFFF) return {};
  if (c != 0) {
    if (alt && c < 0x80) {
      if (const std::optional<console::Key> key = console::altKey(static_cast<std::uint8_t>(c))) return keyOf(*key);
    }
    if (c == L'\t' && shift) return keyOf(console::kBackTab);
    return characterOf(c);
  }
  if (const std::optional<Named> named = keys::keyOfVirtualKey(virtualKey)) {
    return keyOf(console::namedKey(*named, console::Modifiers{shift, ctrl, alt}));
  }
  return {};
}

}  // namespace windows
