// The MODBUS model's frames in French words: function names, exception
// meanings, every field of a reading, what it breaks, and why some bytes
// are no frame at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modbus/modbus.hpp"
#include "modbus/values.hpp"

namespace cli {

// The function's French name ("lecture de mots"), empty for a code the
// table does not hold.
const char* functionName(std::uint8_t function);
// The meaning of an exception code, or nullptr for a code the protocol
// does not define.
const char* exceptionMeaning(std::uint8_t code);
// The name of the table a reference points into ("mots de sortie", ...) and
// the function that reads it.
const char* tableName(modbus::RegisterTable table);
std::uint8_t readerOf(modbus::RegisterTable table);

// How register words are shown besides their values (--as).
struct WordViews {
  std::vector<modbus::ValueFormat> formats;
};

// The reading described field by field, one line each, indented by two
// blanks; what it breaks follows ("  attention : ...").
std::vector<std::string> describe(const modbus::Frame& frame, const WordViews& views = {});
// The same appended to `out`, each line ended by '\n'.
void describeInto(std::string& out, const modbus::Frame& frame, const WordViews& views = {});

// One remark on a reading in a sentence.
std::string remarkText(const modbus::Frame& frame, const modbus::Remark& remark);

// Why `body` (slave and PDU) has no reading; `extra` is what the framing
// adds to it (2 for RTU's CRC), so that lengths are those of the frame.
std::string unreadableReason(std::span<const std::uint8_t> body, std::size_t extra);

// Words shown as the values of one format: "12.5, -3.25", with the words
// that are left over named; a float as the shortest decimal that reads
// back the same, NaN and the infinities by name.
std::string typedValues(std::span<const std::uint16_t> words, const modbus::ValueFormat& format);
// "float32:CDAB" and the like, as --as writes it.
std::string formatName(const modbus::ValueFormat& format);

}  // namespace cli
