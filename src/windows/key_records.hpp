// A Windows console key record as a PC key: the character through code
// page 437, a key without one as code 0 and its PC scan code from the
// keyboard table every realisation shares.
#pragma once

#include <windows.h>

#include "platform/platform.hpp"

namespace windows {

struct KeyEvent {
  enum class Kind { None, Key, Break };
  Kind kind = Kind::None;
  console::Key key{};
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// What one record stands for (its repeat count aside):
// - a character, through code page 437 (one the code page lacks: nothing);
//   AltGr characters (right Alt with left Ctrl) are characters;
// - Alt with a letter or a digit, Shift-Tab, and the cursor, editing and
//   function keys with their modifiers, as code 0 and the scan code;
// - Ctrl-C and Ctrl-Break: Ctrl-Break;
// - the character an Alt+numeric-keypad code composes, on the release of
//   Alt; the keypad keys pressed meanwhile are nothing;
// - modifier keys alone, other releases and keys that stand for nothing
//   on a PC keyboard: nothing.
KeyEvent translateKey(const KEY_EVENT_RECORD& record);

}  // namespace windows
