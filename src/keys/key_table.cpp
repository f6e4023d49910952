#include "keys/key_table.hpp"

#include <algorithm>
#include <vector>

namespace keys {
namespace {

using console::Key;
using console::Modifiers;

// What a sequence of the lookup stands for: a key that takes modifiers,
// with those the sequence itself holds down, or a key of its own.
struct Target {
  std::optional<Named> named;
  Modifiers held;
  Key key;
};

struct Sequence {
  std::string bytes;  // `_` for the modifier parameter
  Target target;
};

void add(std::vector<Sequence>& out, std::string bytes, Named named, Modifiers held = {}) {
  out.push_back({std::move(bytes), {named, held, {}}});
}

void addNumberForms(std::vector<Sequence>& out, int number, Named named, Modifiers held) {
  const std::string csi = "\x1b[" + std::to_string(number);
  add(out, csi + "~", named, held);
  add(out, csi + ";_~", named, held);
  add(out, csi + "$", named, {true, held.ctrl, held.alt});
  add(out, csi + "^", named, {held.shift, true, held.alt});
  add(out, csi + "@", named, {true, true, held.alt});
}

// Every sequence of the table, sorted by its bytes for the lookup.
std::vector<Sequence> buildLookup() {
  std::vector<Sequence> out;
  for (const KeyRow& row : kKeyRows) {
    if (row.letter != 0) {
      const std::string x(1, row.letter);
      for (const char* form : {"\x1b[", "\x1b[1;_", "\x1b[_", "\x1bO", "\x1bO_", "\x1bO1;_"})
        add(out, form + x, row.key);
    }
    for (const std::uint8_t number : row.numbers) {
      if (number != 0) addNumberForms(out, number, row.key, {});
    }
    if (row.shiftedNumber != 0) addNumberForms(out, row.shiftedNumber, row.key, {true, false, false});
    if (row.linuxLetter != 0) add(out, std::string("\x1b[[") + row.linuxLetter, row.key);
    if (row.rxvtLetter != 0) {
      add(out, std::string("\x1b[") + row.rxvtLetter, row.key, {true, false, false});
      add(out, std::string("\x1bO") + row.rxvtLetter, row.key, {false, true, false});
    }
  }
  for (const CharacterSequence& sequence : kCharacterSequences) {
    out.push_back({sequence.bytes, {std::nullopt, {}, sequence.key}});
    // The keypad with a modifier held (xterm puts it after ESC O) types
    // its character all the same.
    const std::string_view bytes = sequence.bytes;
    if (bytes.starts_with("\x1bO"))
      out.push_back({"\x1bO_" + std::string(bytes.substr(2)), {std::nullopt, {}, sequence.key}});
  }
  std::sort(out.begin(), out.end(), [](const Sequence& a, const Sequence& b) { return a.bytes < b.bytes; });
  return out;
}

const std::vector<Sequence>& lookup() {
  static const std::vector<Sequence> sequences = buildLookup();
  return sequences;
}

const Target* find(std::string_view bytes) {
  const std::vector<Sequence>& sequences = lookup();
  const auto at = std::lower_bound(sequences.begin(), sequences.end(), bytes,
                                   [](const Sequence& s, std::string_view b) { return s.bytes < b; });
  return at != sequences.end() && at->bytes == bytes ? &at->target : nullptr;
}

// xterm's modifier parameter, 1 to 16: 1 + (Shift 1, Alt 2, Ctrl 4, Meta
// 8). Meta counts as Alt.
Modifiers xtermModifiers(int parameter) {
  const int bits = parameter - 1;
  return {(bits & 1) != 0, (bits & 4) != 0, (bits & (2 | 8)) != 0};
}

Key keyOf(const Target& target, Modifiers modifiers) {
  if (!target.named) return target.key;
  const Modifiers held = target.held;
  return console::namedKey(*target.named,
                           {held.shift || modifiers.shift, held.ctrl || modifiers.ctrl, held.alt || modifiers.alt});
}

// Largest value kept of a numeric parameter; larger ones saturate.
constexpr int kMaxParameter = 9999;
constexpr int kNoValue = -1;

// The numeric parameters of a sequence: fields separated by ';', each
// empty (kNoValue) or decimal digits. Nothing for anything else (private
// markers, sub-parameters).
std::optional<std::vector<int>> parseParameters(std::string_view text) {
  std::vector<int> fields;
  if (text.empty()) return fields;
  int value = kNoValue;
  for (std::size_t i = 0;; ++i) {
    if (i == text.size() || text[i] == ';') {
      fields.push_back(value);
      if (i == text.size()) return fields;
      value = kNoValue;
    } else if (text[i] >= '0' && text[i] <= '9') {
      const int digit = text[i] - '0';
      value = value < 0 ? digit : std::min(kMaxParameter, value * 10 + digit);
    } else {
      return std::nullopt;
    }
  }
}

// The sequence as the table writes it: the numbers without leading zeros,
// and the last one `_` when it is taken for the modifier parameter.
std::string written(std::string_view start, const std::vector<int>& fields, char final, bool lastIsModifier) {
  std::string out(start);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ';';
    if (lastIsModifier && i + 1 == fields.size()) {
      out += '_';
    } else if (fields[i] != kNoValue) {
      out += std::to_string(fields[i]);
    }
  }
  return out + final;
}

}  // namespace

std::optional<Key> sequenceKey(std::string_view sequence) {
  if (const Target* target = find(sequence)) return keyOf(*target, {});
  if (sequence.size() < 3) return std::nullopt;
  const char final = sequence.back();
  const std::string_view start = sequence.substr(0, 2);
  const std::optional<std::vector<int>> fields = parseParameters(sequence.substr(2, sequence.size() - 3));
  if (!fields || fields->empty()) return std::nullopt;
  if (const Target* target = find(written(start, *fields, final, false))) return keyOf(*target, {});
  const int modifier = fields->back();
  if (modifier < 1 || modifier > 16) return std::nullopt;
  const Target* target = find(written(start, *fields, final, true));
  if (target == nullptr) return std::nullopt;
  return keyOf(*target, xtermModifiers(modifier));
}

std::span<const TerminfoKey> terminfoKeys() {
  static const std::vector<TerminfoKey> keys = [] {
    std::vector<TerminfoKey> out;
    for (const KeyRow& row : kKeyRows) {
      if (row.terminfo != nullptr) out.push_back({row.terminfo, console::namedKey(row.key, {})});
      if (row.terminfoShifted != nullptr) {
        out.push_back({row.terminfoShifted, console::namedKey(row.key, {true, false, false})});
      }
    }
    return out;
  }();
  return keys;
}

std::optional<Named> keyOfVirtualKey(unsigned virtualKey) {
  for (const KeyRow& row : kKeyRows) {
    if (row.virtualKey == virtualKey) return row.key;
  }
  return std::nullopt;
}

}  // namespace keys
