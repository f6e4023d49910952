// UTF-8 text, for showing console glyphs outside the console.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace console {

// Appends the UTF-8 form of character c.
inline void appendUtf8(std::string& out, char32_t c) {
  auto byte = [&](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

// The number of characters of a UTF-8 text: its bytes that are not
// continuation bytes.
inline std::size_t utf8Length(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The character that starts a UTF-8 text, as decoding finds it.
struct Utf8Step {
  enum class Kind {
    Character,  // `character`, taking `length` bytes
    Invalid,    // not well-formed UTF-8 (a stray continuation byte, an
                // over-long form, a surrogate, past U+10FFFF): the lead
                // byte alone is to be skipped (length 1)
    CutOff,     // well-formed so far, but the text ends before the character does
  };
  Kind kind = Kind::Invalid;
  char32_t character = 0;
  std::size_t length = 1;
};

// Decodes the character at the start of `text` (not empty).
inline Utf8Step decodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {Utf8Step::Kind::Character, lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  // The range allowed for the second byte, narrower after some lead bytes
  // to rule out over-long forms, surrogates and code points past U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == text.size()) return {Utf8Step::Kind::CutOff, 0, 1};
    const std::uint8_t b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return {};
    c = (c << 6) | (b & 0x3Fu);
  }
  return {Utf8Step::Kind::Character, c, length};
}

// Whether c is a control character that a text for people must not carry
// to a terminal: C0 but the line end and the tab, DEL, and C1.
inline bool isControlCharacter(char32_t c) { return (c < 0x20 && c != U'\n' && c != U'\t') || (c >= 0x7F && c < 0xA0); }

// Whether a decoded step may go into a text for people as it is: a whole
// character that is no control character. Any other step becomes ?.
inline bool isTextForPeople(const Utf8Step& step) {
  return step.kind == Utf8Step::Kind::Character && !isControlCharacter(step.character);
}

// Whether `utf8` is whole characters and no control character (as above):
// the text withoutControls() leaves as it is.
// It is asked of every answer of the command line, so it goes in two quick
// passes rather than decoding each character.
inline bool isSafeText(std::string_view utf8) {
  // 1. No control character of ASCII. The loop has no early end and no
  // branch, so that the compiler takes many bytes at a time.
  unsigned control = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<std::uint8_t>(c);
    control |=
        static_cast<unsigned>(byte < 0x20) & static_cast<unsigned>(byte != '\n') & static_cast<unsigned>(byte != '\t');
    control |= static_cast<unsigned>(byte == 0x7F);
  }
  if (control != 0) return false;
  // 2. Every character beyond ASCII whole and not a control character. Eight
  // bytes none of which has its high bit set are ASCII: skipped together.
  constexpr std::uint64_t kHighBits = 0x8080808080808080U;
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (utf8.size() - at >= 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, utf8.data() + at, 8);
      if ((eight & kHighBits) == 0) {
        at += 8;
        continue;
      }
    }
    if (static_cast<std::uint8_t>(utf8[at]) < 0x80) {
      ++at;
      continue;
    }
    const Utf8Step step = decodeUtf8(utf8.substr(at));
    if (step.kind != Utf8Step::Kind::Character || isControlCharacter(step.character)) return false;
    at += step.length;
  }
  return true;
}

// `utf8` with every control character (as above) and every byte that does
// not form UTF-8 replaced by ?, so that a message quoting outside text (an
// argument, a variable) cannot send the terminal a control sequence. The
// one rule of every writer of texts for people.
inline std::string withoutControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const Utf8Step step = decodeUtf8(utf8);
    if (isTextForPeople(step)) {
      out.append(utf8.substr(0, step.length));
    } else {
      out.push_back('?');
    }
    utf8.remove_prefix(step.length);
  }
  return out;
}

}  // namespace console
