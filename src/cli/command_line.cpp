#include "cli/command_line.hpp"

#include <getopt.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "calculator/calculator.hpp"
#include "modbus/crc16.hpp"
#include "cli/frame_text.hpp"
#include "modbus/framing.hpp"
#include "modbus/modbus.hpp"
#include "cli/send.hpp"
#include "cli/split.hpp"
#include "streams/stream_io.hpp"
#include "streams/streams.hpp"

namespace cli {

using modbus::readFrame;
using modbus::frameBytes;
using modbus::withCrc;
using modbus::Frame;
using modbus::describe;
using modbus::unreadableReason;
using modbus::crc16Modbus;
using modbus::crcLowByte;
using modbus::crcHighByte;
using modbus::kMaxReadBits;
using modbus::kMaxReadWords;
using modbus::kMaxWriteBits;
using modbus::kMaxWriteWords;
using modbus::kReadCoils;
using modbus::kReadDiscreteInputs;
using modbus::kReadHoldingRegisters;
using modbus::kReadInputRegisters;
using modbus::kWriteSingleCoil;
using modbus::kWriteSingleRegister;
using modbus::kWriteMultipleCoils;
using modbus::kWriteMultipleRegisters;
namespace {

constexpr std::string_view kHelpHint = "Saisissez \xc2\xab crc16calc --help \xc2\xbb pour plus d'informations.";
constexpr std::string_view kNotAByte =
    "n'est pas un octet (deux chiffres hexad\xc3\xa9"
    "cimaux, de 00 \xc3\xa0 FF)";

std::string inQuotes(std::string_view text) { return "\xc2\xab " + safeForMessage(text) + " \xc2\xbb"; }

// "3 donn\xc3\xa9s", "1 donn\xc3\xa9"
std::string given(std::size_t count) { return std::to_string(count) + " donn\xc3\xa9" + (count > 1 ? "s" : ""); }

void message(const Streams& io, std::string_view line) { writeMessageTo(io.err, line); }

// A mistake in the arguments: its message, the hint, status 2.
int usageError(const Streams& io, std::string_view what) {
  message(io, what);
  writeOut(io.err, textForPeople(std::string(kHelpHint) + "\n"));
  return kStatusBadInput;
}

int writeFailure(const Streams& io, int error) {
  message(io, std::string("impossible d'\xc3\xa9"
                          "crire sur la sortie standard : ") +
                  std::strerror(error));
  return kStatusWriteFailed;
}

int flushed(const Streams& io, OutputBuffer& out, int status) {
  if (!out.flush()) return writeFailure(io, out.error());
  return status;
}

// Writes the bytes as formatBytes() does, and a line end, in pieces that
// each fit the buffer however many bytes there are.
void writeBytesLine(std::span<const std::uint8_t> bytes, OutputBuffer& out) {
  constexpr std::size_t kPiece = 1024;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::span<const std::uint8_t> piece = bytes.subspan(at, std::min(kPiece, bytes.size() - at));
    // A blank between pieces, and formatBytes' room of 3 per byte and 1.
    char* start = out.reserve(3 * piece.size() + 2);
    if (at != 0) *start++ = ' ';
    out.commit(formatBytes(piece, start));
  }
  out.append("\n");
}

// A frame as the answer: hexadecimal pairs and a line end, or its bytes.
void writeFrame(std::span<const std::uint8_t> bytes, bool raw, OutputBuffer& out) {
  if (raw) {
    out.append(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    writeBytesLine(bytes, out);
  }
}

// Text for people on standard output, in the locale's character set.
int printText(const Streams& io, std::string_view text) {
  OutputBuffer out(io.out);
  out.appendText(text);
  return flushed(io, out, kStatusOk);
}

// ------------------------------------------------------------- --frame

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

int runFrame(const Streams& io, std::span<const std::string> arguments, bool raw) {
  const Built built = buildRequest(arguments);
  if (!built.fault.empty()) return usageError(io, built.fault);
  OutputBuffer out(io.out);
  writeFrame(withCrc(frameBytes(built.frame)), raw, out);
  return flushed(io, out, kStatusOk);
}

// ------------------------------------------------ --crc, --check, --decode

enum class Mode { None, Frame, Crc, Check, Decode };

std::string_view modeName(Mode mode) {
  switch (mode) {
    case Mode::Frame:
      return "--frame";
    case Mode::Crc:
      return "--crc";
    case Mode::Check:
      return "--check";
    case Mode::Decode:
      return "--decode";
    case Mode::None:
      break;
  }
  return "";
}

// Why a frame cannot be answered, or empty when it can.
std::string frameFault(Mode mode, std::size_t size) {
  if (size == 0) return "aucun octet";
  if (mode == Mode::Check && size < 3) {
    return "trame de " + std::to_string(size) + " octet" + (size > 1 ? "s" : "") +
           " ; il en faut au moins 3, dont les deux derniers sont le CRC";
  }
  return {};
}

// The reading of a captured frame, field by field; its status: 0 for a
// right CRC, 1 for a wrong one, 2 for bytes that cannot be a frame.
int decodeAnswer(std::span<const std::uint8_t> frame, OutputBuffer& out) {
  std::string text = "Trame : " + bytesText(frame) + "\n";
  int status = kStatusOk;
  if (frame.size() < 5) {
    out.appendText(text + "Pas une trame : trop courte, " + std::to_string(frame.size()) +
                   " octets ; il en faut au moins 5, dont les deux derniers sont le CRC\n");
    return kStatusBadInput;
  }
  const CheckResult check = checkFrame(frame);
  text += check.answer + "\n";
  if (!check.correct) status = kStatusCheckFailed;
  const std::span<const std::uint8_t> body = frame.first(frame.size() - 2);
  const std::vector<Frame> readings = readFrame(body);
  if (readings.empty()) {
    out.appendText(text + "Pas une trame des fonctions 1 \xc3\xa0 6, 15 et 16 : " + unreadableReason(body) + "\n");
    return kStatusBadInput;
  }
  for (const Frame& reading : readings) {
    const char* kind = reading.kind == Frame::Kind::Request ? "requ\xc3\xaate"
                       : reading.kind == Frame::Kind::Reply ? "r\xc3\xa9ponse"
                                                            : "r\xc3\xa9ponse d'exception";
    std::string heading = readings.size() > 1 ? std::string("Lue comme ") + kind : kind;
    heading[0] = heading[0] == 'r' ? 'R' : heading[0];
    if (reading.kind == Frame::Kind::Reply &&
        (reading.function == kWriteSingleCoil || reading.function == kWriteSingleRegister)) {
      heading +=
          " (l'\xc3\xa9"
          "cho de la requ\xc3\xaate)";
    }
    text += heading + " :\n";
    for (const std::string& line : describe(reading)) text += line + "\n";
  }
  out.appendText(text);
  return status;
}

// Answers one frame of `size` bytes held in `bytes`, which has room for
// two more; returns its status (0, 1 for a wrong CRC, 2 for no frame).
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

// One frame per line of standard input, one answer per frame.
int runOnInput(const Streams& io, Mode mode, bool raw) {
  OutputBuffer out(io.out);
  // Answers wait in the buffer only while more input is at hand: before
  // each read they are written, so a line typed or sent on its own gets its
  // answer at once, and a file or a fast pipe is answered in large writes.
  LineReader reader(io.in, kMaxLineLength, [&out] { out.flush(); });
  std::vector<std::uint8_t> bytes(kMaxLineLength / 2 + 2);
  std::uint64_t number = 0;
  int status = kStatusOk;
  std::uint64_t decoded = 0;
  // A message follows the answers before it, also when both streams share
  // one file. Bad data is no mistake in the arguments: no hint follows.
  auto lineMessage = [&](std::string_view what) {
    out.flush();
    message(io, std::string(modeName(mode)) + ", ligne " + std::to_string(number) + " : " + std::string(what));
    status = kStatusBadInput;
  };
  while (!out.failed()) {
    const LineReader::Next next = reader.next();
    if (next.kind == LineReader::Kind::End) break;
    if (next.kind == LineReader::Kind::ReadError) {
      out.flush();
      message(io, std::string("impossible de lire l'entr\xc3\xa9"
                              "e standard : ") +
                      std::strerror(next.error));
      status = kStatusBadInput;
      break;
    }
    ++number;
    if (next.kind == LineReader::Kind::TooLong) {
      lineMessage("ligne de plus de " + std::to_string(kMaxLineLength) + " caract\xc3\xa8res");
      continue;
    }
    std::string_view text = next.text;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const ParsedBytes parsed = parseBytes(text, bytes.data());
    if (parsed.count == 0 && isBlank(text)) continue;
    if (!parsed.ok()) {
      lineMessage(inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
      continue;
    }
    if (const std::string fault = frameFault(mode, parsed.count); !fault.empty()) {
      lineMessage(fault);
      continue;
    }
    // Readings of successive frames are set apart by a blank line.
    if (mode == Mode::Decode && decoded++ != 0) out.append("\n");
    status = std::max(status, answer(mode, raw, bytes.data(), parsed.count, out));
  }
  return flushed(io, out, status);
}

// ------------------------------------------------------------- options

enum class Info { None, Help, Version };

struct Options {
  Mode mode = Mode::None;
  bool raw = false;
  Info info = Info::None;
  std::vector<std::string> operands;
  // --send and its settings; the settings given without --send, named
  // for the message that refuses them.
  bool send = false;
  SendOptions sending;
  bool split = false;
  bool binary = false;
  std::string sendSettingGiven;
};

// Values getopt_long returns for the options that have no short form.
enum : int {
  kOptFrame = 256,
  kOptCrc,
  kOptCheck,
  kOptDecode,
  kOptRaw,
  kOptSend,
  kOptTimeout,
  kOptTurnaround,
  kOptEcho,
  kOptRepeat,
  kOptInterval,
  kOptSplit,
  kOptBinary
};

constexpr std::array<option, 16> kLongOptions{{
    {"frame", no_argument, nullptr, kOptFrame},
    {"crc", no_argument, nullptr, kOptCrc},
    {"check", no_argument, nullptr, kOptCheck},
    {"decode", no_argument, nullptr, kOptDecode},
    {"raw", no_argument, nullptr, kOptRaw},
    {"send", required_argument, nullptr, kOptSend},
    {"timeout", required_argument, nullptr, kOptTimeout},
    {"turnaround", required_argument, nullptr, kOptTurnaround},
    {"echo", no_argument, nullptr, kOptEcho},
    {"repeat", required_argument, nullptr, kOptRepeat},
    {"interval", required_argument, nullptr, kOptInterval},
    {"split", no_argument, nullptr, kOptSplit},
    {"binary", no_argument, nullptr, kOptBinary},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// The message for an option getopt_long refused (it returned '?').
std::string refusedOption(std::string_view text, int optionValue) {
  if (optionValue >= kOptSend && optionValue <= kOptInterval && optionValue != kOptEcho &&
      text.find('=') == std::string_view::npos)
    return "l'option " + inQuotes(text) + " attend une valeur";
  // A value given to an option that takes none: the long forms of -h and
  // -V are reported as those letters.
  if (optionValue >= kOptFrame || optionValue == 'h' || optionValue == 'V')
    return "l'option " + inQuotes(text.substr(0, text.find('='))) + " ne prend pas de valeur";
  if (optionValue != 0) return "option inconnue " + inQuotes(std::string("-") + static_cast<char>(optionValue));
  // A long option that is unknown, or an abbreviation of several.
  const std::string_view name = text.substr(2, text.find('=') - std::min(text.find('='), std::size_t{2}));
  std::string matches;
  for (const option& known : kLongOptions) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(name)) {
      matches += matches.empty() ? "" : ", ";
      matches += "--" + std::string(known.name);
    }
  }
  if (!name.empty() && matches.find(',') != std::string::npos) {
    return "option ambigu\xc3\xab " + inQuotes(text) + " : " + matches;
  }
  return "option inconnue " + inQuotes(text);
}

// The options and operands, or the status of a mistake already reported.
std::optional<Options> parseOptions(const Streams& io, std::span<const std::string_view> arguments, int& status) {
  std::vector<std::string> storage{"crc16calc"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Options options;
  // 0 starts getopt_long afresh, also when it ran before in this process.
  optind = 0;
  opterr = 0;
  for (;;) {
    int index = -1;
    const int c = getopt_long(argc, argv.data(), "hV", kLongOptions.data(), &index);
    if (c == -1) break;
    Mode chosen = Mode::None;
    switch (c) {
      case 'h':
        options.info = Info::Help;
        break;
      case 'V':
        options.info = Info::Version;
        break;
      case kOptFrame:
        chosen = Mode::Frame;
        break;
      case kOptCrc:
        chosen = Mode::Crc;
        break;
      case kOptCheck:
        chosen = Mode::Check;
        break;
      case kOptDecode:
        chosen = Mode::Decode;
        break;
      case kOptRaw:
        options.raw = true;
        break;
      case kOptSend:
        options.send = true;
        options.sending.port = optarg;
        break;
      case kOptSplit:
        options.split = true;
        break;
      case kOptBinary:
        options.binary = true;
        break;
      case kOptEcho:
        options.sending.echo = true;
        options.sendSettingGiven = "--echo";
        break;
      case kOptTimeout:
      case kOptTurnaround:
      case kOptRepeat:
      case kOptInterval: {
        const std::string name = std::string("--") + kLongOptions[static_cast<std::size_t>(index)].name;
        const ParsedNumber number = parseNumber(optarg, 3600000);
        if (number.status != ParsedNumber::Status::Ok) {
          status = usageError(io, name + " " + inQuotes(optarg) + " : attend un nombre de 0 \xc3\xa0 3600000");
          return std::nullopt;
        }
        if (c == kOptTimeout) options.sending.timeoutMs = number.value;
        if (c == kOptTurnaround) options.sending.turnaroundMs = number.value;
        if (c == kOptRepeat) options.sending.repeat = number.value;
        if (c == kOptInterval) options.sending.intervalMs = number.value;
        options.sendSettingGiven = name;
        break;
      }
      default: {
        const std::string_view text = storage[static_cast<std::size_t>(std::clamp(optind, 1, argc) - 1)];
        status = usageError(io, refusedOption(text.starts_with("--") ? text : std::string_view(), optopt));
        return std::nullopt;
      }
    }
    // The first of --help and --version wins over everything after it.
    if (options.info != Info::None) return options;
    if (chosen != Mode::None && options.mode != Mode::None && chosen != options.mode) {
      status = usageError(io, std::string(modeName(options.mode)) + " et " + std::string(modeName(chosen)) +
                                  " ne vont pas ensemble : une seule forme \xc3\xa0 la fois");
      return std::nullopt;
    }
    if (chosen != Mode::None) options.mode = chosen;
  }
  for (std::size_t i = static_cast<std::size_t>(std::max(optind, 1)); i < storage.size(); ++i) {
    options.operands.emplace_back(argv[i]);
  }
  return options;
}

// The reading of an answer that --send shows: as --decode reads it.
std::vector<std::string> answerReading(std::span<const std::uint8_t> frame, modbus::Framing framing) {
  const modbus::FramedReading framed = modbus::readFramed(frame, framing);
  std::vector<std::string> lines;
  for (const Frame& reading : readFrame(framed.body)) {
    if (reading.kind == Frame::Kind::Request) continue;
    for (const std::string& text : describe(reading)) lines.push_back(text);
  }
  return lines;
}

// The full reading of a frame --split found, in the readings that fit it.
std::vector<std::string> splitReading(std::span<const std::uint8_t> body, bool asRequest, bool asReply) {
  std::vector<std::string> lines;
  for (const Frame& reading : readFrame(body)) {
    const bool request = reading.kind == Frame::Kind::Request;
    if ((request && !asRequest) || (!request && !asReply)) continue;
    for (const std::string& text : describe(reading)) lines.push_back(text);
  }
  return lines;
}

// --split [FILE...]: captures cut into frames.
int runSplitOption(const Streams& io, const Options& options) {
  if (options.mode != Mode::None && options.mode != Mode::Decode) {
    return usageError(io, "--split s'emploie seul ou avec --decode, pas avec " + std::string(modeName(options.mode)));
  }
  if (options.raw || options.send) return usageError(io, "--split ne va pas avec --raw ni --send");
  SplitOptions splitting;
  splitting.files = options.operands;
  splitting.binary = options.binary;
  splitting.decode = options.mode == Mode::Decode;
  return runSplit(io, splitting, splitReading);
}

// --send: the frame --frame or --crc would print, put on the line.
int runSendOption(const Streams& io, const Options& options) {
  if (options.mode != Mode::None && options.mode != Mode::Frame && options.mode != Mode::Crc) {
    return usageError(io, "--send s'emploie avec --frame (la forme par d\xc3\xa9"
                          "faut) ou --crc, pas avec " + std::string(modeName(options.mode)));
  }
  if (options.raw) return usageError(io, "--raw et --send ne vont pas ensemble");
  std::vector<std::uint8_t> body;
  if (options.mode == Mode::Crc) {
    for (const std::string& argument : options.operands) {
      const std::size_t at = body.size();
      body.resize(at + argument.size() / 2);
      const ParsedBytes parsed = parseBytes(argument, body.data() + at);
      if (!parsed.ok()) return usageError(io, "--send --crc : " + inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
      body.resize(at + parsed.count);
    }
    if (body.size() < 2) return usageError(io, "--send --crc : il faut au moins l'esclave et la fonction");
  } else {
    const Built built = buildRequest(options.operands);
    if (!built.fault.empty()) return usageError(io, built.fault);
    body = frameBytes(built.frame);
  }
  return runSend(io, options.sending, body, answerReading);
}

int runOptions(const Streams& io, const Options& options) {
  if (options.info == Info::Help) return printText(io, helpText());
  if (options.info == Info::Version) return printText(io, versionText());
  if (options.split) return runSplitOption(io, options);
  if (options.binary) return usageError(io, "--binary s'emploie avec --split");
  if (options.send) return runSendOption(io, options);
  if (!options.sendSettingGiven.empty()) return usageError(io, options.sendSettingGiven + " s'emploie avec --send");
  if (options.mode == Mode::None) {
    if (!options.operands.empty()) {
      return usageError(io, "argument inattendu " + inQuotes(options.operands.front()) +
                                " : une forme est attendue, --frame, --crc, --check ou --decode");
    }
    if (options.raw) return usageError(io, "--raw s'emploie avec --frame ou --crc");
    return usageError(io, "une forme est attendue, --frame, --crc, --check ou --decode");
  }
  if (options.raw && options.mode != Mode::Frame && options.mode != Mode::Crc) {
    return usageError(io, "--raw s'emploie avec --frame ou --crc, pas avec " + std::string(modeName(options.mode)));
  }
  if (options.raw && isatty(io.out) != 0) {
    message(io, "--raw : la sortie standard est un terminal ; redirigez-la vers un fichier ou un tube");
    return kStatusBadInput;
  }
#ifdef _WIN32
  // The bytes as they are: no carriage return put before a 0A byte.
  if (options.raw) _setmode(io.out, _O_BINARY);
#endif
  if (options.mode == Mode::Frame) return runFrame(io, options.operands, options.raw);
  const std::vector<std::string>& operands = options.operands;
  if (operands.empty() || (operands.size() == 1 && operands.front() == "-")) {
    return runOnInput(io, options.mode, options.raw);
  }
  if (std::find(operands.begin(), operands.end(), "-") != operands.end()) {
    return usageError(io, std::string(modeName(options.mode)) +
                              " : \xc2\xab - \xc2\xbb (l'entr\xc3\xa9"
                              "e standard) s'emploie seul, sans OCTETS");
  }
  return runOnArguments(io, options.mode, options.raw, operands);
}

}  // namespace

int runCommandLine(std::span<const std::string_view> arguments, const Streams& io) {
  prepareStandardStreams();
  int status = kStatusBadInput;
  const std::optional<Options> options = parseOptions(io, arguments, status);
  return options ? runOptions(io, *options) : status;
}

std::string helpText() {
  return "Utilisation : crc16calc\n"
         "  ou : crc16calc --frame [--raw] ESCLAVE FONCTION ADRESSE NOMBRE|VALEUR\n"
         "  ou : crc16calc --frame [--raw] ESCLAVE 15 ADRESSE BIT...\n"
         "  ou : crc16calc --frame [--raw] ESCLAVE 16 ADRESSE VALEUR...\n"
         "  ou : crc16calc --crc [--raw] [OCTETS...]\n"
         "  ou : crc16calc --check [OCTETS...]\n"
         "  ou : crc16calc --decode [OCTETS...]\n"
         "Calcule le CRC-16/MODBUS des trames MODBUS (JBUS), construit les requ\xc3\xaates\n"
         "et lit les trames relev\xc3\xa9"
         "es sur la ligne.\n"
         "Sans argument : la console de saisie d'une requ\xc3\xaate de lecture de mots.\n"
         "\n"
         "Options :\n"
         "      --frame    affiche la requ\xc3\xaate : esclave, fonction, adresse et nombre\n"
         "                 ou valeur (octet fort en premier), puis le CRC (octet faible\n"
         "                 en premier) ; fonctions 1 \xc3\xa0 4 : NOMBRE de bits (1 \xc3\xa0 2000)\n"
         "                 ou de mots (1 \xc3\xa0 125) \xc3\xa0 lire ; 5 : VALEUR 0xFF00 (bit \xc3\xa0 1) ou\n"
         "                 0 ; 6 : VALEUR du mot ; 15 : de 1 \xc3\xa0 1968 BIT (0 ou 1) ;\n"
         "                 16 : de 1 \xc3\xa0 123 VALEUR de mots ; toute autre fonction, et\n"
         "                 tout NOMBRE ou VALEUR hors de ces limites, se construit tel\n"
         "                 quel (--decode les signale). ESCLAVE et FONCTION de 0\n"
         "                 \xc3\xa0 255, ADRESSE et VALEUR de 0 \xc3\xa0 65535, en d\xc3\xa9"
         "cimal ou en\n"
         "                 hexad\xc3\xa9"
         "cimal (0x9C40 ou &H9C40)\n"
         "      --crc      affiche les octets suivis de leurs deux octets de CRC\n"
         "      --check    v\xc3\xa9rifie une trame (3 octets ou plus) dont les deux\n"
         "                 derniers octets sont le CRC\n"
         "      --decode   v\xc3\xa9rifie le CRC d'une trame et nomme chacun de ses champs,\n"
         "                 en requ\xc3\xaate et en r\xc3\xa9ponse (fonctions 1 \xc3\xa0 6, 15 et 16)\n"
         "      --raw      \xc3\xa9"
         "crit les octets de la trame au lieu de leurs chiffres\n"
         "                 hexad\xc3\xa9"
         "cimaux (pas vers un terminal)\n"
         "  -h, --help     affiche cette aide et termine\n"
         "  -V, --version  affiche la version et termine\n"
         "\n"
         "Les OCTETS s'\xc3\xa9"
         "crivent en paires de chiffres hexad\xc3\xa9"
         "cimaux, s\xc3\xa9par\xc3\xa9"
         "es ou non\n"
         "par des blancs, \xc2\xab : \xc2\xbb ou \xc2\xab , \xc2\xbb : 01 03 00 00 00 0A, 01:03:00, 0103000000 0A.\n"
         "Sans OCTETS, ou avec \xc2\xab - \xc2\xbb, --crc, --check et --decode lisent l'entr\xc3\xa9"
         "e\n"
         "standard : une trame par ligne, une r\xc3\xa9ponse par trame dans le m\xc3\xaame ordre ;\n"
         "les lignes vides sont ignor\xc3\xa9"
         "es, une ligne invalide est signal\xc3\xa9"
         "e avec son\n"
         "num\xc3\xa9ro. Les adresses comptent \xc3\xa0 partir de 0 : le registre 40001 est\n"
         "l'adresse 0.\n"
         "\n"
         "Exemples :\n"
         "  crc16calc --frame 1 3 0 10          affiche 01 03 00 00 00 0A C5 CD\n"
         "  crc16calc --frame 1 16 0 10 258     affiche 01 10 00 00 00 02 04 00 0A 01 02 53 FC\n"
         "  crc16calc --crc 01 06 00 01 00 03   affiche 01 06 00 01 00 03 98 0B\n"
         "  crc16calc --check 01030000000AC5CD  affiche CRC correct\n"
         "  crc16calc --decode 01 03 02 00 0A 38 43\n"
         "\n"
         "Code de retour : 0 si tout est correct, 1 si un CRC v\xc3\xa9rifi\xc3\xa9 est incorrect,\n"
         "2 pour une entr\xc3\xa9"
         "e invalide ou des octets qui ne sont pas une trame, 3 si\n"
         "la sortie standard ne peut \xc3\xaatre \xc3\xa9"
         "crite.\n";
}

std::string versionText() {
  return "crc16calc " CRC16CALC_VERSION
         "\n"
         "Copyright (C) 2026 les auteurs de crc16calc.\n"
         "Licence MIT : <https://opensource.org/licenses/MIT>.\n"
         "Ceci est un logiciel libre : vous \xc3\xaates libre de le modifier et de le redistribuer.\n"
         "Il n'y a AUCUNE GARANTIE, dans la mesure de ce que permet la loi.\n";
}

std::string stopReportHint(int error, int location) {
  if (error != console::kErrorOverflow) return {};
  const std::string range = " prend un nombre de " + std::to_string(calculator::kFieldMin) + " \xc3\xa0 " +
                            std::to_string(calculator::kFieldMax);
  if (const calculator::FieldStep* field = calculator::fieldAt(location); field != nullptr) {
    std::string hint = std::string("le champ \xc2\xab ") + field->name + " \xc2\xbb" + range;
    if (field->location == calculator::kLocationField3)
      hint += " ; crc16calc --frame prend l'adresse de 0 \xc3\xa0 65535";
    if (field->location == calculator::kLocationField4)
      hint += " ; crc16calc --frame prend le nombre de 0 \xc3\xa0 65535";
    return hint + ".";
  }
  if (location == calculator::kLocationCrcLine) {
    return "le CRC d\xc3\xa9passe 65535, ce qui n'arrive qu'avec un champ n\xc3\xa9gatif, ou un num\xc3\xa9ro "
           "d'automate ou une "
           "fonction au-del\xc3\xa0 de 255 ; crc16calc --frame prend l'esclave et la fonction de 0 \xc3\xa0 255, "
           "l'adresse et "
           "le nombre de 0 \xc3\xa0 65535.";
  }
  return {};
}

}  // namespace cli
