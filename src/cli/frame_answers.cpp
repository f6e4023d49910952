#include "cli/frame_answers.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "cli/decode_text.hpp"
#include "cli/frame_text.hpp"
#include "modbus/crc16.hpp"

namespace cli {

using modbus::crc16Modbus;
using modbus::crcHighByte;
using modbus::crcLowByte;

std::string frameFault(Mode mode, std::size_t size) {
  if (size == 0) return "aucun octet";
  if (mode == Mode::Check && size < 3) {
    return "trame de " + byteCount(size) + " ; il en faut au moins 3, dont les deux derniers sont le CRC";
  }
  return {};
}

int answer(Mode mode, bool raw, std::uint8_t* bytes, std::size_t size, OutputBuffer& out) {
  const std::span<const std::uint8_t> frame(bytes, size);
  switch (mode) {
    case Mode::Crc: {
      const std::uint16_t crc = crc16Modbus(frame);
      bytes[size] = crcLowByte(crc);
      bytes[size + 1] = crcHighByte(crc);
      writeFrame(std::span<const std::uint8_t>(bytes, size + 2), raw, out);
      return kStatusOk;
    }
    case Mode::Check: {
      const CheckResult result = checkFrame(frame);
      out.appendText(result.answer);
      out.append("\n");
      return result.correct ? kStatusOk : kStatusCheckFailed;
    }
    default:
      return decodeAnswer(frame, out);
  }
}

int runOnArguments(const Streams& io, Mode mode, bool raw, std::span<const std::string> arguments) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::size_t at = bytes.size();
    bytes.resize(at + arguments[i].size() / 2);
    const ParsedBytes parsed = parseBytes(arguments[i], bytes.data() + at);
    if (!parsed.ok()) {
      std::string where = std::string(modeName(mode)) + ", argument " + std::to_string(i + 1);
      // Appended piece by piece: with optimisation GCC 12 misreads
      // `" " + inQuotes(...)` as an overlapping memcpy (a false -Wrestrict
      // warning), which -Werror would turn into a failed build.
      if (parsed.badToken != arguments[i]) {
        where += ' ';
        where += inQuotes(arguments[i]);
      }
      return usageError(io, where + " : " + inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
    }
    bytes.resize(at + parsed.count);
  }
  if (const std::string fault = frameFault(mode, bytes.size()); !fault.empty()) {
    return usageError(io, std::string(modeName(mode)) + " : " + fault);
  }
  bytes.resize(bytes.size() + 2);
  OutputBuffer out(io.out);
  const int status = answer(mode, raw, bytes.data(), bytes.size() - 2, out);
  return flushed(io, out, status);
}

}  // namespace cli
