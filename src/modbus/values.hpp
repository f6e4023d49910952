// Register words as typed values: 16-, 32- and 64-bit integers, IEEE 754
// floats and text, in the word and byte orders devices use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace modbus {

enum class ValueType : std::uint8_t { Int16, Uint16, Hex, Int32, Uint32, Float32, Int64, Uint64, Float64, Text };

// How a value's bytes sit in the words: A is the value's most significant
// byte. ABCD: high word first, high byte first (the protocol's own order);
// CDAB: the words in reverse order; BADC: the two bytes of each word
// swapped; DCBA: both. For text, ABCD is two characters a word, the first
// in the high byte, and BADC the other way round.
enum class WordOrder : std::uint8_t { Abcd, Cdab, Badc, Dcba };

struct ValueFormat {
  ValueType type = ValueType::Uint16;
  WordOrder order = WordOrder::Abcd;

  bool operator==(const ValueFormat&) const = default;
};

// The words one value takes: 1, 2 or 4 (text: 1, two characters).
std::size_t wordsPerValue(ValueType type);

// The value's bits, most significant first, from its words as sent
// (`words` holds wordsPerValue of them).
std::uint64_t valueBits(std::span<const std::uint16_t> words, WordOrder order);
// The words as sent for the value's bits: the inverse of valueBits.
std::vector<std::uint16_t> valueWords(std::uint64_t bits, std::size_t wordCount, WordOrder order);

}  // namespace modbus
