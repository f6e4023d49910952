#include "modbus/references.hpp"

namespace modbus {
namespace {

std::optional<RegisterTable> tableOfDigit(char digit) {
  switch (digit) {
    case '0':
      return RegisterTable::Coils;
    case '1':
      return RegisterTable::DiscreteInputs;
    case '3':
      return RegisterTable::InputRegisters;
    case '4':
      return RegisterTable::HoldingRegisters;
    default:
      return std::nullopt;
  }
}

constexpr std::uint32_t kLastShortNumber = 9999;
constexpr std::uint32_t kLastLongNumber = 65536;

}  // namespace

std::optional<Reference> parseReference(std::string_view text) {
  if (text.size() != 5 && text.size() != 6) return std::nullopt;
  std::uint32_t number = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  const std::optional<RegisterTable> table = tableOfDigit(text[0]);
  const std::uint32_t last = text.size() == 5 ? kLastShortNumber : kLastLongNumber;
  if (!table || number < 1 || number > last) return std::nullopt;
  return Reference{*table, static_cast<std::uint16_t>(number - 1)};
}

unsigned tableDigit(RegisterTable table) {
  switch (table) {
    case RegisterTable::DiscreteInputs:
      return 1;
    case RegisterTable::InputRegisters:
      return 3;
    case RegisterTable::HoldingRegisters:
      return 4;
    default:
      return 0;
  }
}

std::uint32_t referenceNumber(RegisterTable table, std::uint16_t address) {
  const std::uint32_t number = std::uint32_t{address} + 1;
  return number <= kLastShortNumber ? tableDigit(table) * 10000 + number : tableDigit(table) * 100000 + number;
}

}  // namespace modbus
