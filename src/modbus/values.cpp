/*
 * Turns register words into a value's bit pattern and back. Both directions break an order into
 * two independent steps, reversing the words and swapping the bytes in each, so they undo each
 * other.
 */
#include "modbus/values.hpp"

namespace modbus {
namespace {

std::uint16_t swapBytes(std::uint16_t word) { return static_cast<std::uint16_t>(word << 8U | word >> 8U); }
bool swapsWords(WordOrder order) { return order == WordOrder::Cdab || order == WordOrder::Dcba; }
bool swapsBytes(WordOrder order) { return order == WordOrder::Badc || order == WordOrder::Dcba; }

}  // namespace

std::size_t wordsPerValue(ValueType type) {
  switch (type) {
    case ValueType::Int32:
    case ValueType::Uint32:
    case ValueType::Float32:
      return 2;
    case ValueType::Int64:
    case ValueType::Uint64:
    case ValueType::Float64:
      return 4;
    default:
      return 1;
  }
}

std::uint64_t valueBits(std::span<const std::uint16_t> words, WordOrder order) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Reads the most significant word first: with Cdab, {0x5678, 0x1234} gives 0x1234, then
    // 0x5678, so bits ends as 0x12345678.
    std::uint16_t word = words[swapsWords(order) ? words.size() - 1 - i : i];
    if (swapsBytes(order)) word = swapBytes(word);
    bits = bits << 16U | word;
  }
  return bits;
}

std::vector<std::uint16_t> valueWords(std::uint64_t bits, std::size_t wordCount, WordOrder order) {
  std::vector<std::uint16_t> words(wordCount);
  for (std::size_t i = 0; i < wordCount; ++i) {
    // At most 4 words: a wordCount of 5 would start with a shift by 64, the full width of bits.
    auto word = static_cast<std::uint16_t>(bits >> (16U * (wordCount - 1 - i)));
    if (swapsBytes(order)) word = swapBytes(word);
    words[swapsWords(order) ? wordCount - 1 - i : i] = word;
  }
  return words;
}

}  // namespace modbus
