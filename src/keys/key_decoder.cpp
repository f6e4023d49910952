#include "keys/key_decoder.hpp"

#include <utility>

#include "keys/key_table.hpp"
#include "platform/cp437.hpp"
#include "platform/pc_keys.hpp"
#include "platform/utf8.hpp"

namespace keys {
namespace {

using console::Key;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;

// An escape sequence that has not ended after this many bytes is no key.
constexpr std::size_t kMaxSequence = 32;

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

constexpr Key character(std::uint8_t code) { return Key{code, 0}; }

using console::altKey;

bool isParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool isFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The byte after ESC that begins a control string: OSC, DCS, APC, PM, SOS.
bool isStringIntroducer(std::uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

bool isNumber(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

void KeyDecoder::addSequence(std::string bytes, console::Key key) {
  if (bytes.empty()) return;
  extraFirstBytes_.set(byteAt(bytes, 0));
  for (Extra& extra : extras_) {
    if (extra.bytes == bytes) {
      extra.key = key;
      return;
    }
  }
  extras_.push_back({std::move(bytes), key});
}

void KeyDecoder::feed(std::string_view bytes) {
  if (start_ > 0) {
    held_.erase(0, start_);
    base_ += start_;
    start_ = 0;
  }
  held_.append(bytes);
}

void KeyDecoder::discardHeld() {
  base_ += held_.size();
  held_.clear();
  start_ = 0;
}

std::optional<console::Key> KeyDecoder::next() {
  for (;;) {
    const std::optional<Key> key = nextDecoded();
    if (!key || !textLines_) return key;
    const bool afterReturn = std::exchange(afterReturn_, *key == Key{13, 0});
    const bool lineEndOwned = std::exchange(lineEndOwned_, false);
    // A carriage return that is a key's own line end; a line feed after
    // it is part of the same line end.
    if (*key == Key{13, 0} && lineEndOwned) continue;
    if (*key != Key{10, 0}) return key;
    // A line feed ends a line as Enter does, and after a carriage return it
    // is part of the same line end.
    if (!afterReturn && !lineEndOwned) return Key{13, 0};
  }
}

std::optional<console::Key> KeyDecoder::nextDecoded() {
  if (flushedNext_ < flushed_.size()) {
    const Key key = flushed_[flushedNext_++];
    if (flushedNext_ == flushed_.size()) {
      flushed_.clear();
      flushedNext_ = 0;
    }
    return key;
  }
  std::optional<Key> key;
  while (start_ < held_.size() && advance(false, key)) {
    if (key) return key;
  }
  if (start_ == held_.size()) discardHeld();
  return std::nullopt;
}

KeyDecoder::Hold KeyDecoder::hold() const {
  if (skipping_ == Skip::String) return Hold::String;
  if (skipping_ == Skip::SequenceTail || start_ < held_.size()) return Hold::Sequence;
  return Hold::None;
}

std::uint64_t KeyDecoder::holdStart() const { return skipping_ != Skip::None ? skipFrom_ : base_ + start_; }

void KeyDecoder::flush() {
  std::optional<Key> key;
  while (start_ < held_.size() && advance(true, key)) {
    if (key) flushed_.push_back(*key);
    key.reset();
  }
  // "ESC P" or "ESC X" and nothing more is what Alt with Shift and the
  // letter sends.
  if (skipping_ == Skip::String && stringEmpty_ && altPrefix_) {
    if (auto alt = altKey(stringIntroducer_)) flushed_.push_back(*alt);
  }
  discardHeld();
  skipping_ = Skip::None;
}

bool KeyDecoder::advance(bool complete, std::optional<console::Key>& key) {
  key.reset();
  if (skipping_ == Skip::String) return skipString(complete);
  if (skipping_ == Skip::SequenceTail) {
    const std::uint8_t b = byteAt(held_, start_);
    if (isParameterByte(b) || isIntermediateByte(b)) {
      ++start_;
      return true;
    }
    skipping_ = Skip::None;
    if (isFinalByte(b)) {
      ++start_;
      return true;
    }
  }
  const Step step = decode(complete);
  if (step.outcome == Outcome::NeedMore) return false;
  if (step.skipRest != Skip::None) {
    skipping_ = step.skipRest;
    skipFrom_ = base_ + start_;
    stringEmpty_ = true;
    stringIntroducer_ = step.skipRest == Skip::String ? byteAt(held_, start_ + 1) : 0;
  }
  start_ += step.length;
  if (step.outcome == Outcome::Key) key = step.key;
  return true;
}

// One byte of a control string, dropped. BEL or "ESC \" ends the string
// with it; an ESC followed by anything else ends it before the ESC, which
// begins what comes next. False when an ESC at the end must wait for the
// byte after it.
bool KeyDecoder::skipString(bool complete) {
  const std::uint8_t b = byteAt(held_, start_);
  if (b == kEsc) {
    if (start_ + 1 == held_.size()) {
      if (!complete) return false;
      ++start_;  // cut off within its terminator
    } else if (byteAt(held_, start_ + 1) == '\\') {
      start_ += 2;
    }
    skipping_ = Skip::None;
    return true;
  }
  ++start_;
  stringEmpty_ = false;
  if (b == kBel) skipping_ = Skip::None;
  return true;
}

KeyDecoder::Step KeyDecoder::decode(bool complete) const {
  const std::string_view rest = std::string_view(held_).substr(start_);
  const std::uint8_t b = byteAt(rest, 0);
  if (extraFirstBytes_.test(b)) {
    const Step step = decodeExtra(rest, complete);
    if (step.length > 0 || step.outcome == Outcome::NeedMore) return step;
  }
  if (b == kEsc) return decodeEscape(rest, complete);
  if (b == 0) return {Outcome::Dropped, 1, {}, Skip::None};
  if (b == 0x7F || b == 8) return {Outcome::Key, 1, character(8), Skip::None};
  if (b < 0x80) return {Outcome::Key, 1, character(b), Skip::None};
  if (eightBit_) return decodeEightBit((*eightBit_)[b - 0x80]);
  return decodeUtf8(rest, complete);
}

// The longest added sequence the bytes begin with. While they are still the
// beginning of a longer added sequence, waits for more. No match: length 0.
KeyDecoder::Step KeyDecoder::decodeExtra(std::string_view rest, bool complete) const {
  const Extra* best = nullptr;
  bool longerPossible = false;
  for (const Extra& extra : extras_) {
    if (rest.starts_with(extra.bytes)) {
      if (best == nullptr || extra.bytes.size() > best->bytes.size()) best = &extra;
    } else if (std::string_view(extra.bytes).starts_with(rest)) {
      longerPossible = true;
    }
  }
  if (longerPossible && !complete) return {Outcome::NeedMore, 0, {}, Skip::None};
  if (best != nullptr) return {Outcome::Key, best->bytes.size(), best->key, Skip::None};
  return {Outcome::Dropped, 0, {}, Skip::None};
}

KeyDecoder::Step KeyDecoder::decodeEscape(std::string_view rest, bool complete) const {
  if (rest.size() == 1) {
    if (!complete) return {Outcome::NeedMore, 0, {}, Skip::None};
    return {Outcome::Key, 1, character(kEsc), Skip::None};
  }
  const std::uint8_t b = byteAt(rest, 1);
  if (escapeSequences_) {
    if (b == '[') return decodeCsi(rest, complete);
    if (b == 'O') return decodeSs3(rest, complete);
  }
  if (controlStrings_) {
    if (isStringIntroducer(b)) return {Outcome::Dropped, 2, {}, Skip::String};
    // A string terminator on its own: what is left of a string cut off.
    if (b == '\\') return {Outcome::Dropped, 2, {}, Skip::None};
  }
  if (altPrefix_) {
    if (auto alt = altKey(b)) return {Outcome::Key, 2, *alt, Skip::None};
  }
  // ESC itself, then the next byte decoded on its own (a second ESC may
  // begin a sequence).
  return {Outcome::Key, 1, character(kEsc), Skip::None};
}

// "ESC [", parameter bytes, intermediate bytes, one final byte; and the
// Linux console's "ESC [ [" with a letter.
KeyDecoder::Step KeyDecoder::decodeCsi(std::string_view rest, bool complete) {
  const Step needMore{Outcome::NeedMore, 0, {}, Skip::None};
  if (rest.size() > 2 && byteAt(rest, 2) == '[') {
    if (rest.size() == 3) return complete ? Step{Outcome::Dropped, 3, {}, Skip::None} : needMore;
    if (const std::optional<Key> key = keys::sequenceKey(rest.substr(0, 4))) return {Outcome::Key, 4, *key, Skip::None};
    const std::uint8_t letter = byteAt(rest, 3);
    const bool printable = letter >= 0x20 && letter <= 0x7E;
    return {Outcome::Dropped, printable ? 4u : 3u, {}, Skip::None};
  }
  std::size_t parametersEnd = 2;
  bool intermediates = false;
  for (std::size_t i = 2;; ++i) {
    if (i >= kMaxSequence) return {Outcome::Dropped, i, {}, Skip::SequenceTail};
    if (i == rest.size()) return complete ? Step{Outcome::Dropped, i, {}, Skip::None} : needMore;
    const std::uint8_t b = byteAt(rest, i);
    if (isParameterByte(b)) {
      // After an intermediate byte a parameter byte breaks the sequence,
      // which still runs to its final byte.
      if (!intermediates) parametersEnd = i + 1;
      continue;
    }
    // "ESC [ M" and three bytes of button and position: an X10 mouse report.
    if (b == 'M' && i == 2) return decodeMouse(rest, complete);
    // rxvt ends the Shift forms of "n ~" keys with '$', which the grammar
    // counts as an intermediate byte: after one plain number it is the end
    // (a mode report has two, "ESC [ ? 1 ; 2 $ y" or "ESC [ 1 ; 2 $ y").
    const bool rxvtShift = b == '$' && !intermediates && parametersEnd == i && isNumber(rest.substr(2, i - 2));
    if (isFinalByte(b) || rxvtShift) {
      std::optional<Key> key;
      if (!intermediates && parametersEnd == i) key = keys::sequenceKey(rest.substr(0, i + 1));
      if (key) return {Outcome::Key, i + 1, *key, Skip::None};
      return {Outcome::Dropped, i + 1, {}, Skip::None};
    }
    if (isIntermediateByte(b)) {
      intermediates = true;
      continue;
    }
    // A byte outside the grammar ends the broken sequence and is decoded
    // on its own.
    return {Outcome::Dropped, i, {}, Skip::None};
  }
}

// "ESC [ M" and three bytes, each 32 plus a value, whatever they are.
KeyDecoder::Step KeyDecoder::decodeMouse(std::string_view rest, bool complete) {
  constexpr std::size_t kLength = 6;
  if (rest.size() >= kLength) return {Outcome::Dropped, kLength, {}, Skip::None};
  if (complete) return {Outcome::Dropped, rest.size(), {}, Skip::None};
  return {Outcome::NeedMore, 0, {}, Skip::None};
}

// "ESC O", optional parameters (older terminals put the modifier there),
// one final byte. "ESC O" that goes on with nothing of the kind is Alt+O.
KeyDecoder::Step KeyDecoder::decodeSs3(std::string_view rest, bool complete) {
  const Step altO{Outcome::Key, 2, *altKey('O'), Skip::None};
  for (std::size_t i = 2;; ++i) {
    if (i >= kMaxSequence) return {Outcome::Dropped, i, {}, Skip::SequenceTail};
    if (i == rest.size()) {
      if (!complete) return {Outcome::NeedMore, 0, {}, Skip::None};
      return i == 2 ? altO : Step{Outcome::Dropped, i, {}, Skip::None};
    }
    const std::uint8_t b = byteAt(rest, i);
    if (isParameterByte(b)) continue;
    if (isFinalByte(b)) {
      const std::optional<Key> key = keys::sequenceKey(rest.substr(0, i + 1));
      if (key) return {Outcome::Key, i + 1, *key, Skip::None};
      return {Outcome::Dropped, i + 1, {}, Skip::None};
    }
    return i == 2 ? altO : Step{Outcome::Dropped, i, {}, Skip::None};
  }
}

// One byte of an 8-bit character set, whose character is given.
KeyDecoder::Step KeyDecoder::decodeEightBit(char32_t c) {
  const std::optional<std::uint8_t> code = c == 0 ? std::nullopt : console::unicodeToCp437(c);
  if (!code) return {Outcome::Dropped, 1, {}, Skip::None};
  return {Outcome::Key, 1, character(*code), Skip::None};
}

// One UTF-8 character (lead byte at 0x80 or above). Anything that is not
// valid UTF-8 drops the lead byte alone, so decoding picks up again at the
// next byte.
KeyDecoder::Step KeyDecoder::decodeUtf8(std::string_view rest, bool complete) {
  const console::Utf8Step step = console::decodeUtf8(rest);
  if (step.kind == console::Utf8Step::Kind::CutOff && !complete) return {Outcome::NeedMore, 0, {}, Skip::None};
  if (step.kind != console::Utf8Step::Kind::Character) return {Outcome::Dropped, 1, {}, Skip::None};
  const std::optional<std::uint8_t> code = console::unicodeToCp437(step.character);
  if (!code) return {Outcome::Dropped, step.length, {}, Skip::None};
  return {Outcome::Key, step.length, character(*code), Skip::None};
}

}  // namespace keys
