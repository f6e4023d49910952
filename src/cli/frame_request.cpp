#include "cli/frame_request.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/answers.hpp"
#include "cli/frame_text.hpp"
#include "modbus/crc16.hpp"
#include "modbus/modbus.hpp"
#include "streams/streams.hpp"

namespace cli {

using modbus::Frame;
using modbus::frameBytes;
using modbus::kMaxReadBits;
using modbus::kMaxReadWords;
using modbus::kMaxWriteBits;
using modbus::kMaxWriteWords;
using modbus::kReadCoils;
using modbus::kReadDiscreteInputs;
using modbus::kReadHoldingRegisters;
using modbus::kReadInputRegisters;
using modbus::kWriteMultipleCoils;
using modbus::kWriteMultipleRegisters;
using modbus::withCrc;

namespace {

struct NumberArgument {
  std::string name;  // as the usage names it: ESCLAVE, VALEUR 3, ...
  std::uint32_t max;
};

// A number of --frame, or the message that refuses it.
struct Parsed {
  std::uint32_t value = 0;
  std::string fault;
};

Parsed parseArgument(std::string_view text, const NumberArgument& argument) {
  const ParsedNumber number = parseNumber(text, argument.max);
  const std::string where = "--frame, " + argument.name + " " + inQuotes(text);
  const std::string limits = "de 0 \xc3\xa0 " + std::to_string(argument.max);
  switch (number.status) {
    case ParsedNumber::Status::NotANumber:
      return {0, where +
                     " n'est pas un nombre (d\xc3\xa9"
                     "cimal, ou hexad\xc3\xa9"
                     "cimal \xc3\xa9"
                     "crit 0x\xe2\x80\xa6 ou &H\xe2\x80\xa6, " +
                     limits + ")"};
    case ParsedNumber::Status::OutOfRange:
      return {0, where + " hors limites : " + limits};
    case ParsedNumber::Status::Ok:
      break;
  }
  return {number.value, {}};
}

// The count, or the value, that a function takes after the address.
struct Quantity {
  const char* name;
  std::uint16_t most;  // of the values written by 15 and 16
};
Quantity quantityOf(std::uint8_t function) {
  switch (function) {
    case kReadCoils:
    case kReadDiscreteInputs:
      return {"NOMBRE", kMaxReadBits};
    case kReadHoldingRegisters:
    case kReadInputRegisters:
      return {"NOMBRE", kMaxReadWords};
    case kWriteMultipleCoils:
      return {"BIT", kMaxWriteBits};
    case kWriteMultipleRegisters:
      return {"VALEUR", kMaxWriteWords};
    default:
      return {"VALEUR", 65535};
  }
}

// The request that the arguments describe, or the message refusing them.
struct Built {
  Frame frame;
  std::string fault;
};

Built buildRequest(std::span<const std::string> arguments) {
  if (arguments.size() < 4) {
    return {{},
            "--frame attend ESCLAVE FONCTION ADRESSE, puis NOMBRE, VALEUR ou les valeurs \xc3\xa0 \xc3\xa9"
            "crire (" +
                given(arguments.size()) + ")"};
  }
  Built built;
  Frame& frame = built.frame;
  const Parsed slave = parseArgument(arguments[0], {"ESCLAVE", 255});
  if (!slave.fault.empty()) return {{}, slave.fault};
  const Parsed function = parseArgument(arguments[1], {"FONCTION", 255});
  if (!function.fault.empty()) return {{}, function.fault};
  frame.slave = static_cast<std::uint8_t>(slave.value);
  frame.function = static_cast<std::uint8_t>(function.value);
  const Parsed address = parseArgument(arguments[2], {"ADRESSE", 65535});
  if (!address.fault.empty()) return {{}, address.fault};
  frame.address = static_cast<std::uint16_t>(address.value);
  const Quantity quantity = quantityOf(frame.function);
  const std::string functionText = "fonction " + std::to_string(frame.function);
  const std::span<const std::string> rest = arguments.subspan(3);

  if (frame.function != kWriteMultipleCoils && frame.function != kWriteMultipleRegisters) {
    if (rest.size() != 1) {
      return {{},
              "--frame, " + functionText + " : attend 4 arguments, ESCLAVE FONCTION ADRESSE " + quantity.name + " (" +
                  given(arguments.size()) + ")"};
    }
    const Parsed value = parseArgument(rest[0], {quantity.name, 65535});
    if (!value.fault.empty()) return {{}, value.fault};
    // Any function and any 16-bit field, as the frame of six fields has
    // always been built: a frame outside the protocol's limits is what a
    // technician sends to see a slave's exception reply. --decode names
    // the limits such a frame breaks.
    frame.quantity = static_cast<std::uint16_t>(value.value);
    return built;
  }
  // 15 and 16: the values to write follow the address.
  const bool bits = frame.function == kWriteMultipleCoils;
  if (rest.size() > quantity.most) {
    return {{},
            "--frame, " + functionText + " : de 1 \xc3\xa0 " + std::to_string(quantity.most) +
                (bits ? " bits" : " valeurs") + " (" + given(rest.size()) + ")"};
  }
  frame.quantity = static_cast<std::uint16_t>(rest.size());
  frame.data.assign(bits ? (rest.size() + 7) / 8 : 2 * rest.size(), 0);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string name = std::string(quantity.name) + " " + std::to_string(i + 1);
    const Parsed value = parseArgument(rest[i], {name, bits ? 1U : 65535U});
    if (!value.fault.empty()) return {{}, value.fault};
    if (bits) {
      frame.data[i / 8] = static_cast<std::uint8_t>(frame.data[i / 8] | value.value << (i % 8));
    } else {
      frame.data[2 * i] = static_cast<std::uint8_t>(value.value >> 8U);
      frame.data[2 * i + 1] = static_cast<std::uint8_t>(value.value & 0xFFU);
    }
  }
  if (frame.address + frame.quantity > 65536U) {
    return {{},
            "--frame, " + functionText + " : l'adresse " + std::to_string(frame.address) + " plus " +
                std::to_string(frame.quantity) + " d\xc3\xa9passe la derni\xc3\xa8re adresse, 65535"};
  }
  return built;
}

}  // namespace

int runFrame(const Streams& io, std::span<const std::string> arguments, bool raw) {
  const Built built = buildRequest(arguments);
  if (!built.fault.empty()) return usageError(io, built.fault);
  OutputBuffer out(io.out);
  writeFrame(withCrc(frameBytes(built.frame)), raw, out);
  return flushed(io, out, kStatusOk);
}

}  // namespace cli
