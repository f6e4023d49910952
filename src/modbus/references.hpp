// Register references as device manuals write them: the table's digit,
// then the register's number from 1 (40001 is holding register address 0).
// Five digits reach address 9998, six digits every address (400001 to
// 465536).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "modbus/functions.hpp"

namespace modbus {

struct Reference {
  RegisterTable table = RegisterTable::NoTable;
  std::uint16_t address = 0;

  bool operator==(const Reference&) const = default;
};

// The reference a text of 5 or 6 decimal digits stands for, or nothing
// when it is none (another length, a table digit other than 0, 1, 3, 4, a
// register number of 0 or past the form's last).
std::optional<Reference> parseReference(std::string_view text);

// The reference number of an address in a table: the 5-digit form where
// it reaches (addresses 0 to 9998), the 6-digit one beyond.
std::uint32_t referenceNumber(RegisterTable table, std::uint16_t address);

// The table's leading digit: 0, 1, 3 or 4.
unsigned tableDigit(RegisterTable table);

}  // namespace modbus
