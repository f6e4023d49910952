#include "cli/frame_answers.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/decode_text.hpp"
#include "cli/frame_text.hpp"
#include "modbus/crc16.hpp"

namespace cli {

using modbus::FramedReading;
using modbus::Framing;

namespace {

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool isAsciiText(std::string_view text) { return !text.empty() && text.front() == ':'; }

Answer answerFrame(const AnswerOptions& options, TypedFrame frame, OutputBuffer& out) {
  const Framing framing = frame.ascii ? Framing::Ascii : options.framing.value_or(Framing::Rtu);
  switch (options.mode) {
    case Mode::Crc: {
      if (framing == Framing::Rtu) {
        // In place: the bytes have room for the CRC.
        std::uint8_t* bytes = frame.bytes.data();
        const std::size_t size = frame.bytes.size();
        const std::uint16_t crc = modbus::crc16Modbus(frame.bytes);
        bytes[size] = modbus::crcLowByte(crc);
        bytes[size + 1] = modbus::crcHighByte(crc);
        writeFramed(std::span<const std::uint8_t>(bytes, size + 2), framing, options.raw, out);
        return {};
      }
      std::vector<std::uint8_t> body(frame.bytes.begin(), frame.bytes.end());
      if (frame.ascii) {
        // ':' and the digits of the address and the PDU, without the LRC.
        std::string text(asText(frame.bytes).substr(1));
        std::vector<std::uint8_t> parsed(text.size() / 2 + 1);
        const ParsedBytes bytes = parseBytes(text, parsed.data());
        if (!bytes.ok() || text.find_first_of(" \t:,") != std::string::npos) {
          return {2, "trame ASCII " + inQuotes(text) +
                         " : apr\xc3\xa8s \xc2\xab : \xc2\xbb, des paires de chiffres hexad\xc3\xa9"
                         "cimaux, sans le LRC"};
        }
        parsed.resize(bytes.count);
        body = std::move(parsed);
      }
      writeFramed(modbus::encodeFrame(body, framing, options.transaction), framing, options.raw, out);
      return {};
    }
    case Mode::Check: {
      const modbus::FrameCheck reading = checkTyped(frame, framing);
      if (!reading.ok()) return {2, faultText(reading, framing, frame)};
      // The verdict is the tool's own words and the pairs it wrote for the
      // check bytes: nothing of the line itself.
      std::string verdict = checkText(reading, framing);
      verdict += '\n';
      out.appendOwnText(verdict);
      return {reading.checkCorrect() ? 0 : 1, {}};
    }
    case Mode::To: {
      Framing from = framing;
      if (!frame.ascii && !options.framing) {
        // Recognised: a right CRC is RTU, a right MBAP header TCP.
        from = modbus::checkFramed(frame.bytes, Framing::Rtu).checkCorrect() ||
                       !modbus::checkFramed(frame.bytes, Framing::Tcp).ok()
                   ? Framing::Rtu
                   : Framing::Tcp;
      }
      const FramedReading reading = readTyped(frame, from);
      if (!reading.ok()) return {2, faultText(reading, from, frame)};
      if (!reading.checkCorrect()) return {1, checkText(reading, from) + " : trame non convertie"};
      const std::uint16_t transaction = from == Framing::Tcp ? reading.transaction : options.transaction;
      writeFramed(modbus::encodeFrame(reading.body, options.to, transaction), options.to, options.raw, out);
      return {};
    }
    default:
      return {decodeAnswer(options, frame, out), {}};
  }
}

std::optional<TypedFrame> frameOfArguments(const Streams& io, Mode mode, std::span<const std::string> arguments,
                                           std::vector<std::uint8_t>& storage, int& status) {
  std::vector<std::uint8_t>& bytes = storage;
  bytes.clear();
  const bool ascii = isAsciiText(arguments.front());
  for (std::size_t i = 0; i < arguments.size() && !ascii; ++i) {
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
      status = usageError(io, where + " : " + inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
      return std::nullopt;
    }
    bytes.resize(at + parsed.count);
  }
  if (ascii) {
    for (const std::string& argument : arguments) bytes.insert(bytes.end(), argument.begin(), argument.end());
  }
  if (bytes.empty()) {
    status = usageError(io, std::string(modeName(mode)) + " : aucun octet");
    return std::nullopt;
  }
  const std::size_t size = bytes.size();
  bytes.resize(size + 2);
  return TypedFrame{std::span(bytes.data(), size), ascii};
}

int runOnArguments(const Streams& io, const AnswerOptions& options, std::span<const std::string> arguments) {
  std::vector<std::uint8_t> bytes;
  int status = kStatusBadInput;
  const std::optional<TypedFrame> frame = frameOfArguments(io, options.mode, arguments, bytes, status);
  if (!frame) return status;
  OutputBuffer out(io.out);
  const Answer answer = answerFrame(options, *frame, out);
  if (!answer.fault.empty()) {
    if (!out.flush()) return writeFailure(io, out.error());
    // Bytes that are no frame are a mistake in the arguments; a wrong
    // check is not.
    const std::string what = std::string(modeName(options.mode)) + " : " + answer.fault;
    if (answer.status == kStatusBadInput) return usageError(io, what);
    message(io, what);
  }
  return flushed(io, out, answer.status);
}

}  // namespace cli
