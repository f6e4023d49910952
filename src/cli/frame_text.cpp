#include "cli/frame_text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "modbus/crc16.hpp"

namespace cli {

using modbus::crc16Modbus;
using modbus::crcHighByte;
using modbus::crcLowByte;
namespace {

// Each character's class: its value for a hexadecimal digit (0..15), or
// one of these marks.
constexpr std::uint8_t kSeparator = 0x40;
constexpr std::uint8_t kNotHex = 0x80;

constexpr std::array<std::uint8_t, 256> makeCharClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (std::uint8_t& c : classes) c = kNotHex;
  for (std::size_t digit = 0; digit < 10; ++digit) classes['0' + digit] = static_cast<std::uint8_t>(digit);
  for (std::size_t digit = 0; digit < 6; ++digit) {
    classes['A' + digit] = static_cast<std::uint8_t>(10 + digit);
    classes['a' + digit] = static_cast<std::uint8_t>(10 + digit);
  }
  for (const char c : {' ', '\t', ':', ','}) classes[static_cast<unsigned char>(c)] = kSeparator;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kCharClasses = makeCharClasses();

std::uint8_t charClass(char c) { return kCharClasses[static_cast<unsigned char>(c)]; }
bool isSeparator(char c) { return charClass(c) == kSeparator; }

// The byte that each pair of characters (first | second << 8) stands for,
// so that a pair costs one look-up; kNotAPair when either is no digit.
constexpr std::uint16_t kNotAPair = 0x100;
using PairValues = std::array<std::uint16_t, 65536>;

const PairValues& pairValues() {
  static const PairValues values = [] {
    PairValues table{};
    for (std::size_t pair = 0; pair < table.size(); ++pair) {
      const std::uint8_t high = kCharClasses[pair & 0xFFU];
      const std::uint8_t low = kCharClasses[pair >> 8U];
      table[pair] = high < 16 && low < 16 ? static_cast<std::uint16_t>(high << 4U | low) : kNotAPair;
    }
    return table;
  }();
  return values;
}

// Each byte's two characters, upper case.
constexpr std::array<char, 512> makeHexPairs() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = kDigits[byte >> 4U];
    pairs[2 * byte + 1] = kDigits[byte & 15U];
  }
  return pairs;
}
constexpr std::array<char, 512> kHexPairs = makeHexPairs();

// Each byte's pair followed by two blanks, as formatBytes copies it.
constexpr std::array<std::array<char, 4>, 256> makeHexPieces() {
  std::array<std::array<char, 4>, 256> pieces{};
  for (std::size_t byte = 0; byte < 256; ++byte)
    pieces[byte] = {kHexPairs[2 * byte], kHexPairs[2 * byte + 1], ' ', ' '};
  return pieces;
}
constexpr std::array<std::array<char, 4>, 256> kHexPieces = makeHexPieces();

bool startsWithPrefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

}  // namespace

ParsedNumber parseNumber(std::string_view text, std::uint32_t max) {
  ParsedNumber result;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  unsigned base = 10;
  if (startsWithPrefix(text, "0x") || startsWithPrefix(text, "&h")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return result;
  std::uint32_t value = 0;
  bool tooLarge = false;
  for (const char c : text) {
    const std::uint8_t digit = charClass(c);
    if (digit >= base) return result;
    // Once past `max` the value only grows: stop adding, keep checking.
    if (!tooLarge) {
      value = value * base + static_cast<std::uint32_t>(digit);
      tooLarge = value > max;
    }
  }
  if (tooLarge || (negative && value != 0)) {
    result.status = ParsedNumber::Status::OutOfRange;
    return result;
  }
  result.status = ParsedNumber::Status::Ok;
  result.value = value;
  return result;
}

ParsedBytes parseBytes(std::string_view text, std::uint8_t* out) {
  ParsedBytes result;
  const PairValues& pairs = pairValues();
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint8_t* stored = out;
  // The usual form first: a pair and one separator, three characters at a
  // time, with one look-up for the pair and one for the separator.
  while (end - p >= 3) {
    const std::size_t pair = static_cast<unsigned char>(p[0]) | std::size_t{static_cast<unsigned char>(p[1])} << 8U;
    const std::uint16_t value = pairs[pair];
    if (value == kNotAPair || !isSeparator(p[2])) break;
    *stored++ = static_cast<std::uint8_t>(value);
    p += 3;
  }
  while (p != end) {
    if (end - p >= 2) {
      const std::size_t pair = static_cast<unsigned char>(p[0]) | std::size_t{static_cast<unsigned char>(p[1])} << 8U;
      const std::uint16_t value = pairs[pair];
      if (value != kNotAPair) {
        *stored++ = static_cast<std::uint8_t>(value);
        p += 2;
        // The usual single separator after a pair, without a turn of the loop.
        if (p != end && isSeparator(*p)) ++p;
        continue;
      }
    }
    if (isSeparator(*p)) {
      ++p;
      continue;
    }
    // The whole run around the fault, from its last separator to the next.
    const char* first = p;
    while (first != text.data() && !isSeparator(first[-1])) --first;
    const char* last = p;
    while (last != end && !isSeparator(*last)) ++last;
    result.badToken = std::string_view(first, static_cast<std::size_t>(last - first));
    return result;
  }
  result.count = static_cast<std::size_t>(stored - out);
  return result;
}

bool isBlank(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

char* formatBytes(std::span<const std::uint8_t> bytes, char* out) {
  if (bytes.empty()) return out;
  // Each byte as its pair and two blanks, in one copy of four characters
  // whose last is overwritten by the next byte.
  for (const std::uint8_t byte : bytes) {
    std::memcpy(out, kHexPieces[byte].data(), 4);
    out += 3;
  }
  return out - 1;
}

std::string bytesText(std::span<const std::uint8_t> bytes) {
  std::string text;
  appendBytesText(text, bytes);
  return text;
}

void appendBytesText(std::string& text, std::span<const std::uint8_t> bytes) {
  const std::size_t start = text.size();
  text.resize(start + 3 * bytes.size() + 1);
  text.resize(static_cast<std::size_t>(formatBytes(bytes, text.data() + start) - text.data()));
}

std::string byteCount(std::size_t size) { return std::to_string(size) + " octet" + (size > 1 ? "s" : ""); }

CheckResult checkFrame(std::span<const std::uint8_t> frame) {
  const std::uint16_t crc = crc16Modbus(frame.first(frame.size() - 2));
  const std::array<std::uint8_t, 2> expected{crcLowByte(crc), crcHighByte(crc)};
  const std::span<const std::uint8_t> found = frame.last(2);
  CheckResult result;
  result.correct = expected[0] == found[0] && expected[1] == found[1];
  if (result.correct) {
    result.answer = "CRC correct";
  } else {
    result.answer = "CRC incorrect : attendu " + bytesText(expected) + ", trouv\xc3\xa9 " + bytesText(found);
  }
  return result;
}

std::string safeForMessage(std::string_view text, std::size_t limit) {
  std::string result;
  appendSafeForMessage(result, text, limit);
  return result;
}

void appendSafeForMessage(std::string& out, std::string_view text, std::size_t limit) {
  std::size_t shown = 0;
  for (const char c : text) {
    if (shown == limit) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHexPairs[2 * std::size_t{byte}];
      out += kHexPairs[2 * std::size_t{byte} + 1];
    }
    ++shown;
  }
}

std::string millisecondsText(std::uint64_t micros) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", static_cast<double>(micros) / 1000.0);
  std::string result(text.data());
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

}  // namespace cli
