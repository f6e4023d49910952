// The PC keyboard's keys that have no character: their scan codes, plain
// and with Shift, Ctrl or Alt, and the scan codes of Alt with a letter or a
// digit. Every realisation's keyboard reads keys through this one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/platform.hpp"

namespace console {

// The keys that have Shift, Ctrl and Alt forms of their own.
enum class Named : std::uint8_t {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct KeyForms {
  std::uint8_t plain, shift, ctrl, alt;
};

// PC scan codes of each named key, plain and with one modifier. The cursor
// and editing keys keep their plain code with Shift.
inline constexpr std::array<KeyForms, 22> kKeyForms = {{
    {72, 72, 141, 152},  // Up
    {80, 80, 145, 160},  // Down
    {75, 75, 115, 155},  // Left
    {77, 77, 116, 157},  // Right
    {71, 71, 119, 151},  // Home
    {79, 79, 117, 159},  // End
    {73, 73, 132, 153},  // Page Up
    {81, 81, 118, 161},  // Page Down
    {82, 82, 146, 162},  // Insert
    {83, 83, 147, 163},  // Delete
    {59, 84, 94, 104},   // F1
    {60, 85, 95, 105},    {61, 86, 96, 106},  {62, 87, 97, 107},  {63, 88, 98, 108},  {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111}, {67, 92, 102, 112}, {68, 93, 103, 113},  // F10
    {133, 135, 137, 139},                                                              // F11
    {134, 136, 138, 140},                                                              // F12
}};

// Shift+Tab.
inline constexpr Key kBackTab{0, 15};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// A PC keyboard gives Alt precedence over Ctrl, and Ctrl over Shift.
constexpr Key namedKey(Named named, Modifiers modifiers) {
  const KeyForms& forms = kKeyForms[static_cast<std::size_t>(named)];
  if (modifiers.alt) return Key{0, forms.alt};
  if (modifiers.ctrl) return Key{0, forms.ctrl};
  if (modifiers.shift) return Key{0, forms.shift};
  return Key{0, forms.plain};
}

// Scan codes of Alt with a letter (a..z) and with a digit (0..9).
inline constexpr std::array<std::uint8_t, 26> kAltLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
inline constexpr std::array<std::uint8_t, 10> kAltDigits = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};

// Alt with the ASCII letter or digit c; nothing for any other character.
constexpr std::optional<Key> altKey(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return Key{0, kAltLetters[static_cast<std::size_t>(c - 'a')]};
  if (c >= 'A' && c <= 'Z') return Key{0, kAltLetters[static_cast<std::size_t>(c - 'A')]};
  if (c >= '0' && c <= '9') return Key{0, kAltDigits[static_cast<std::size_t>(c - '0')]};
  return std::nullopt;
}

}  // namespace console
