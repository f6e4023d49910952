// The keys without a character, in one table: for each, the bytes the
// terminals in use send for it, the terminfo capabilities that name its
// sequence in a description, and the Windows virtual key that stands for
// it. The decoder's lookup and the list of terminfo keys are built from
// this table at start; the PC scan codes come from platform/pc_keys.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc_keys.hpp"
#include "platform/platform.hpp"

namespace keys {

// One key and how terminals send it. Each column is one way of sending;
// a 0 or a null is none. The sequences each column makes (`_` is xterm's
// modifier parameter, 1 + Shift 1, Alt 2, Ctrl 4, Meta 8):
// - letter X:   ESC [ X, ESC [ 1 ; _ X, ESC [ _ X, ESC O X, ESC O _ X, ESC O 1 ; _ X
// - numbers n:  ESC [ n ~, ESC [ n ; _ ~, and rxvt's ESC [ n $ (Shift),
//               ESC [ n ^ (Ctrl), ESC [ n @ (Ctrl and Shift)
// - shiftedNumber: the same forms, the key with Shift (F13 to F20 on the
//               Linux console and rxvt are Shift with F3 to F10)
// - linuxLetter: the Linux console's ESC [ [ L
// - rxvtLetter: rxvt's ESC [ l (Shift) and ESC O l (Ctrl)
struct KeyRow {
  console::Named key;
  char letter;
  std::array<std::uint8_t, 2> numbers;
  std::uint8_t shiftedNumber;
  char linuxLetter;
  char rxvtLetter;
  const char* terminfo;         // the capability of its plain sequence
  const char* terminfoShifted;  // and of Shift with it (kf13 to kf24)
  std::uint8_t virtualKey;      // its Windows virtual key code
};

using console::Named;

// clang-format off
inline constexpr KeyRow kKeyRows[] = {
    // key, letter, numbers, shiftedNumber, linuxLetter, rxvtLetter, terminfo, terminfoShifted, virtualKey
    {Named::Up,         'A', { 0, 0},  0,      0,   'a', "kcuu1",  nullptr, 0x26},
    {Named::Down,       'B', { 0, 0},  0,      0,   'b', "kcud1",  nullptr, 0x28},
    {Named::Left,       'D', { 0, 0},  0,      0,   'd', "kcub1",  nullptr, 0x25},
    {Named::Right,      'C', { 0, 0},  0,      0,   'c', "kcuf1",  nullptr, 0x27},
    {Named::Home,       'H', { 1, 7},  0,      0,   0,   "khome",  nullptr, 0x24},
    {Named::End,        'F', { 4, 8},  0,      0,   0,   "kend",   nullptr, 0x23},
    {Named::PageUp,     0,   { 5, 0},  0,      0,   0,   "kpp",    nullptr, 0x21},
    {Named::PageDown,   0,   { 6, 0},  0,      0,   0,   "knp",    nullptr, 0x22},
    {Named::Insert,     0,   { 2, 0},  0,      0,   0,   "kich1",  nullptr, 0x2D},
    {Named::Delete,     0,   { 3, 0},  0,      0,   0,   "kdch1",  nullptr, 0x2E},
    {Named::F1,         'P', {11, 0},  0,      'A', 0,   "kf1",    "kf13",  0x70},
    {Named::F2,         'Q', {12, 0},  0,      'B', 0,   "kf2",    "kf14",  0x71},
    {Named::F3,         'R', {13, 0}, 25,      'C', 0,   "kf3",    "kf15",  0x72},
    {Named::F4,         'S', {14, 0}, 26,      'D', 0,   "kf4",    "kf16",  0x73},
    {Named::F5,         0,   {15, 0}, 28,      'E', 0,   "kf5",    "kf17",  0x74},
    {Named::F6,         0,   {17, 0}, 29,      0,   0,   "kf6",    "kf18",  0x75},
    {Named::F7,         0,   {18, 0}, 31,      0,   0,   "kf7",    "kf19",  0x76},
    {Named::F8,         0,   {19, 0}, 32,      0,   0,   "kf8",    "kf20",  0x77},
    {Named::F9,         0,   {20, 0}, 33,      0,   0,   "kf9",    "kf21",  0x78},
    {Named::F10,        0,   {21, 0}, 34,      0,   0,   "kf10",   "kf22",  0x79},
    {Named::F11,        0,   {23, 0},  0,      0,   0,   "kf11",   "kf23",  0x7A},
    {Named::F12,        0,   {24, 0},  0,      0,   0,   "kf12",   "kf24",  0x7B},
};
// clang-format on

// Sequences that type a character or a key of their own: the keypad in
// application mode (ESC O x, and ESC O _ x with a modifier held, which
// changes nothing) and Shift+Tab.
struct CharacterSequence {
  const char* bytes;
  console::Key key;
};

inline constexpr CharacterSequence kCharacterSequences[] = {
    {"\x1bOp", {'0', 0}}, {"\x1bOq", {'1', 0}}, {"\x1bOr", {'2', 0}}, {"\x1bOs", {'3', 0}},
    {"\x1bOt", {'4', 0}}, {"\x1bOu", {'5', 0}}, {"\x1bOv", {'6', 0}}, {"\x1bOw", {'7', 0}},
    {"\x1bOx", {'8', 0}}, {"\x1bOy", {'9', 0}}, {"\x1bOM", {13, 0}},  // keypad Enter
    {"\x1bOj", {'*', 0}}, {"\x1bOk", {'+', 0}}, {"\x1bOl", {',', 0}}, {"\x1bOm", {'-', 0}},
    {"\x1bOn", {'.', 0}}, {"\x1bOo", {'/', 0}}, {"\x1bOX", {'=', 0}}, {"\x1b[Z", console::kBackTab},
};

// The key of a complete CSI or SS3 sequence (ESC, the introducer byte,
// parameters as decimal numbers separated by ';', a final byte), as the
// table has it; nothing for a sequence it does not list. Numbers are read
// by value, so leading zeros do not matter.
std::optional<console::Key> sequenceKey(std::string_view sequence);

// The key and the sequence of each terminfo key capability the table
// names, for the decoder to take from the description.
struct TerminfoKey {
  const char* capability;
  console::Key key;
};
std::span<const TerminfoKey> terminfoKeys();

// The key a Windows virtual key code stands for, if the table has it.
std::optional<Named> keyOfVirtualKey(unsigned virtualKey);

}  // namespace keys
