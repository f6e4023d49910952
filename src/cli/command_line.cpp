#include "cli/command_line.hpp"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/answers.hpp"
#include "cli/frame_answers.hpp"
#include "cli/frame_request.hpp"
#include "cli/frame_text.hpp"
#include "cli/send.hpp"
#include "cli/split.hpp"
#include "cli/timing_text.hpp"
#include "modbus/framing.hpp"
#include "modbus/line_timing.hpp"
#include "streams/stream_io.hpp"

namespace cli {

using modbus::Framing;

namespace {

enum class Info { None, Help, Version };

struct Options {
  AnswerOptions answer;
  RequestOptions request;
  Info info = Info::None;
  modbus::LineSettings line;
  std::vector<std::string> operands;
  // --send and its settings; a setting given without --send, named for
  // the message that refuses it.
  bool send = false;
  SendOptions sending;
  std::string sendSettingGiven;
  bool split = false;
  bool binary = false;
};

// Values getopt_long returns for the options that have no short form.
enum : int {
  kOptFrame = 256,
  kOptCrc,
  kOptCheck,
  kOptDecode,
  kOptRaw,
  kOptRtu,
  kOptAscii,
  kOptTcp,
  kOptTo,
  kOptTransaction,
  kOptRef,
  kOptAs,
  kOptTiming,
  kOptBaud,
  kOptParity,
  kOptStop,
  kOptSend,
  kOptTimeout,
  kOptTurnaround,
  kOptEcho,
  kOptRepeat,
  kOptInterval,
  kOptSplit,
  kOptBinary,
};

constexpr std::array<option, 27> kLongOptions{{
    {"frame", no_argument, nullptr, kOptFrame},
    {"crc", no_argument, nullptr, kOptCrc},
    {"check", no_argument, nullptr, kOptCheck},
    {"decode", no_argument, nullptr, kOptDecode},
    {"raw", no_argument, nullptr, kOptRaw},
    {"rtu", no_argument, nullptr, kOptRtu},
    {"ascii", no_argument, nullptr, kOptAscii},
    {"tcp", no_argument, nullptr, kOptTcp},
    {"to", required_argument, nullptr, kOptTo},
    {"transaction", required_argument, nullptr, kOptTransaction},
    {"ref", no_argument, nullptr, kOptRef},
    {"as", required_argument, nullptr, kOptAs},
    {"timing", no_argument, nullptr, kOptTiming},
    {"baud", required_argument, nullptr, kOptBaud},
    {"parity", required_argument, nullptr, kOptParity},
    {"stop", required_argument, nullptr, kOptStop},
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

bool takesValue(int optionValue) {
  for (const option& known : kLongOptions) {
    if (known.val == optionValue) return known.has_arg == required_argument;
  }
  return false;
}

// The message for an option getopt_long refused (it returned '?' or ':').
std::string refusedOption(std::string_view text, int optionValue, bool missingValue) {
  if (missingValue) return "l'option " + inQuotes(text) + " attend une valeur";
  // A value given to an option that takes none: the long forms of -h and
  // -V are reported as those letters.
  if ((optionValue >= kOptFrame && !takesValue(optionValue)) || optionValue == 'h' || optionValue == 'V')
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

std::optional<Framing> framingNamed(std::string_view name) {
  if (name == "rtu") return Framing::Rtu;
  if (name == "ascii") return Framing::Ascii;
  if (name == "tcp") return Framing::Tcp;
  return std::nullopt;
}

// The value of an option that takes one, or the message refusing it.
std::string optionValue(Options& options, int c, std::string_view value) {
  const std::string where =
      "--" + std::string(kLongOptions[static_cast<std::size_t>(c - kOptFrame)].name) + " " + inQuotes(value);
  switch (c) {
    case kOptTo: {
      const std::optional<Framing> to = framingNamed(value);
      if (!to) return where + " : rtu, ascii ou tcp";
      options.answer.to = *to;
      return {};
    }
    case kOptTransaction: {
      const ParsedNumber number = parseNumber(value, 65535);
      if (number.status != ParsedNumber::Status::Ok) return where + " : un nombre de 0 \xc3\xa0 65535";
      options.answer.transaction = static_cast<std::uint16_t>(number.value);
      return {};
    }
    case kOptAs: {
      const std::optional<modbus::ValueFormat> format = parseFormat(value);
      if (!format) {
        return where +
               " : int16, uint16, hex, int32, uint32, float32, int64, uint64, float64 ou text, suivi pour 32 et "
               "64 bits de :ABCD, :CDAB, :BADC ou :DCBA, pour text de :AB ou :BA";
      }
      options.answer.views.formats.push_back(*format);
      options.request.format = *format;
      return {};
    }
    case kOptBaud: {
      const ParsedNumber number = parseNumber(value, 4000000);
      if (number.status != ParsedNumber::Status::Ok || number.value == 0)
        return where + " : de 1 \xc3\xa0 4000000 bauds";
      options.line.baud = number.value;
      return {};
    }
    case kOptParity:
      if (value == "even") {
        options.line.parity = modbus::Parity::Even;
      } else if (value == "odd") {
        options.line.parity = modbus::Parity::Odd;
      } else if (value == "none") {
        options.line.parity = modbus::Parity::None;
      } else {
        return where + " : even, odd ou none";
      }
      return {};
    case kOptStop:
      if (value != "1" && value != "2") return where + " : 1 ou 2";
      options.line.stopBits = value == "1" ? 1 : 2;
      return {};
    default:
      return {};
  }
}

constexpr char kNegativeMark = '\x01';

// "-3.25", "-.5", and the negative float values by name ("-inf", "-NaN").
bool isNegativeNumber(std::string_view text) {
  if (text.size() < 2 || text[0] != '-') return false;
  if ((text[1] >= '0' && text[1] <= '9') || text[1] == '.') return true;
  std::string name(text.substr(1));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return name == "inf" || name == "infinity" || name == "nan";
}

std::string_view unmarked(std::string_view text) {
  if (text.size() >= 3 && text[0] == kNegativeMark && isNegativeNumber(text.substr(1))) text.remove_prefix(1);
  return text;
}

// The options and operands, or the status of a mistake already reported.
std::optional<Options> parseOptions(const Streams& io, std::span<const std::string_view> arguments, int& status) {
  std::vector<std::string> storage{"crc16calc"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  // A negative number ("-3.25", a value of --as) is an operand, not an
  // option: marked so that getopt_long leaves it in its place among them.
  for (std::size_t i = 1; i < storage.size(); ++i) {
    if (isNegativeNumber(storage[i])) storage[i].insert(0, 1, kNegativeMark);
  }
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Options options;
  Mode& mode = options.answer.mode;
  std::optional<Framing>& framing = options.answer.framing;
  // 0 starts getopt_long afresh, also when it ran before in this process.
  optind = 0;
  opterr = 0;
  for (;;) {
    int index = -1;
    const int c = getopt_long(argc, argv.data(), ":hV", kLongOptions.data(), &index);
    if (c == -1) break;
    Mode chosen = Mode::None;
    std::optional<Framing> framed;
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
      case kOptTiming:
        chosen = Mode::Timing;
        break;
      case kOptRaw:
        options.answer.raw = true;
        break;
      case kOptRef:
        options.request.references = true;
        break;
      case kOptRtu:
        framed = Framing::Rtu;
        break;
      case kOptAscii:
        framed = Framing::Ascii;
        break;
      case kOptTcp:
        framed = Framing::Tcp;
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
      case kOptTo:
        chosen = Mode::To;
        [[fallthrough]];
      case kOptTransaction:
      case kOptAs:
      case kOptBaud:
      case kOptParity:
      case kOptStop:
        if (const std::string fault = optionValue(options, c, unmarked(optarg)); !fault.empty()) {
          status = usageError(io, fault);
          return std::nullopt;
        }
        break;
      default: {
        const std::string_view text = storage[static_cast<std::size_t>(std::clamp(optind, 1, argc) - 1)];
        status = usageError(io, refusedOption(text.starts_with("--") ? text : std::string_view(), optopt, c == ':'));
        return std::nullopt;
      }
    }
    // The first of --help and --version wins over everything after it.
    if (options.info != Info::None) return options;
    if (chosen != Mode::None && mode != Mode::None && chosen != mode) {
      status = usageError(io, std::string(modeName(mode)) + " et " + std::string(modeName(chosen)) +
                                  " ne vont pas ensemble : une seule forme \xc3\xa0 la fois");
      return std::nullopt;
    }
    if (chosen != Mode::None) mode = chosen;
    if (framed && framing && *framed != *framing) {
      status = usageError(io, "--rtu, --ascii et --tcp ne vont pas ensemble : un seul tramage \xc3\xa0 la fois");
      return std::nullopt;
    }
    if (framed) framing = framed;
  }
  for (std::size_t i = static_cast<std::size_t>(std::max(optind, 1)); i < storage.size(); ++i) {
    options.operands.emplace_back(unmarked(argv[i]));
  }
  if (framing == Framing::Ascii) options.line.dataBits = 7;
  return options;
}

// Options that belong to some forms only, or nothing when they fit.
std::string misplacedOption(const Options& options) {
  const Mode mode = options.answer.mode;
  const std::string form(modeName(mode));
  if (options.answer.raw && mode != Mode::Frame && mode != Mode::Crc && mode != Mode::To) {
    return "--raw s'emploie avec --frame, --crc ou --to, pas avec " + form;
  }
  if (options.request.references && mode != Mode::Frame) return "--ref s'emploie avec --frame, pas avec " + form;
  if (!options.answer.views.formats.empty()) {
    if (mode != Mode::Frame && mode != Mode::Decode) return "--as s'emploie avec --frame ou --decode, pas avec " + form;
    if (mode == Mode::Frame && options.answer.views.formats.size() > 1) {
      return "--frame prend un seul --as : le type des valeurs \xc3\xa9"
             "crites";
    }
  }
  return {};
}

// The full reading of a frame's body, in the readings asked for.
std::vector<std::string> bodyReading(std::span<const std::uint8_t> body, const WordViews& views, bool requests,
                                     bool replies) {
  std::vector<std::string> lines;
  for (const modbus::Frame& reading : modbus::readFrame(body)) {
    const bool request = reading.kind == modbus::Frame::Kind::Request;
    if ((request && !requests) || (!request && !replies)) continue;
    for (const std::string& text : describe(reading, views)) lines.push_back(text);
  }
  return lines;
}

// --split [FILE...]: captures cut into frames.
int runSplitOption(const Streams& io, const Options& options) {
  const Mode mode = options.answer.mode;
  if (mode != Mode::None && mode != Mode::Decode) {
    return usageError(io, "--split s'emploie seul ou avec --decode, pas avec " + std::string(modeName(mode)));
  }
  if (options.answer.raw || options.send) return usageError(io, "--split ne va pas avec --raw ni --send");
  SplitOptions splitting;
  splitting.files = options.operands;
  splitting.binary = options.binary;
  splitting.decode = mode == Mode::Decode;
  splitting.framing = options.answer.framing.value_or(Framing::Rtu);
  splitting.serial = options.line;
  const WordViews& views = options.answer.views;
  return runSplit(io, splitting, [&views](std::span<const std::uint8_t> body, bool asRequest, bool asReply) {
    return bodyReading(body, views, asRequest, asReply);
  });
}

// --send: the frame --frame or --crc would print, put on the line.
int runSendOption(const Streams& io, const Options& options) {
  const Mode mode = options.answer.mode;
  if (mode != Mode::None && mode != Mode::Frame && mode != Mode::Crc) {
    return usageError(io,
                      "--send s'emploie avec --frame (la forme par d\xc3\xa9"
                      "faut) ou --crc, pas avec " +
                          std::string(modeName(mode)));
  }
  if (options.answer.raw) return usageError(io, "--raw et --send ne vont pas ensemble");
  std::vector<std::uint8_t> body;
  if (mode == Mode::Crc) {
    for (const std::string& argument : options.operands) {
      const std::size_t at = body.size();
      body.resize(at + argument.size() / 2);
      const ParsedBytes parsed = parseBytes(argument, body.data() + at);
      if (!parsed.ok())
        return usageError(io, "--send --crc : " + inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
      body.resize(at + parsed.count);
    }
    if (body.size() < 2) return usageError(io, "--send --crc : il faut au moins l'esclave et la fonction");
  } else {
    // --as types the values a request writes (6, 16, 23); for the others
    // it only types the answer's words.
    RequestOptions request = options.request;
    const ParsedNumber function = options.operands.size() > 1 ? parseNumber(options.operands[1], 255) : ParsedNumber{};
    if (function.value != 6 && function.value != 16 && function.value != 23) request.format.reset();
    const BuiltRequest built = buildRequest(options.operands, request);
    if (!built.fault.empty()) return usageError(io, built.fault);
    body = frameBytes(built.frame);
  }
  SendOptions sending = options.sending;
  sending.serial = options.line;
  sending.framing = options.answer.framing;
  sending.transaction = options.answer.transaction;
  const WordViews& views = options.answer.views;
  return runSend(io, sending, body, [&views](std::span<const std::uint8_t> frame, Framing framing) {
    return bodyReading(modbus::readFramed(frame, framing).body, views, false, true);
  });
}

int runOptions(const Streams& io, const Options& options) {
  if (options.info == Info::Help) return printText(io, helpText());
  if (options.info == Info::Version) return printText(io, versionText());
  if (options.split) return runSplitOption(io, options);
  if (options.binary) return usageError(io, "--binary s'emploie avec --split");
  if (options.send) return runSendOption(io, options);
  if (!options.sendSettingGiven.empty()) return usageError(io, options.sendSettingGiven + " s'emploie avec --send");
  const Mode mode = options.answer.mode;
  if (mode == Mode::None) {
    if (!options.operands.empty()) {
      return usageError(io, "argument inattendu " + inQuotes(options.operands.front()) +
                                " : une forme est attendue, --frame, --crc, --check, --decode, --to ou --timing");
    }
    if (options.answer.raw) return usageError(io, "--raw s'emploie avec --frame, --crc ou --to");
    return usageError(io, "une forme est attendue, --frame, --crc, --check, --decode, --to ou --timing");
  }
  if (const std::string fault = misplacedOption(options); !fault.empty()) return usageError(io, fault);
  if (options.answer.raw && isatty(io.out) != 0) {
    message(io, "--raw : la sortie standard est un terminal ; redirigez-la vers un fichier ou un tube");
    return kStatusBadInput;
  }
  // The bytes as they are: no carriage return put before a 0A byte, nor
  // before an ASCII frame's own CR LF.
  if (options.answer.raw || options.answer.framing == Framing::Ascii || mode == Mode::To) {
    streams::setBinaryOutput(io.out);
  }
  if (mode == Mode::Frame) return runFrame(io, options.operands, options.request, options.answer);
  const std::vector<std::string>& operands = options.operands;
  if (mode == Mode::Timing && (operands.empty() || operands.front() != "-")) {
    return runTiming(io, options.line, operands);
  }
  if (operands.empty() || (operands.size() == 1 && operands.front() == "-")) {
    if (mode == Mode::Timing) return usageError(io, "--timing prend ses OCTETS en arguments");
    return runOnInput(io, options.answer);
  }
  if (std::find(operands.begin(), operands.end(), "-") != operands.end()) {
    return usageError(io, std::string(modeName(mode)) +
                              " : \xc2\xab - \xc2\xbb (l'entr\xc3\xa9"
                              "e standard) s'emploie seul, sans OCTETS");
  }
  return runOnArguments(io, options.answer, operands);
}

}  // namespace

int runCommandLine(std::span<const std::string_view> arguments, const Streams& io) {
  streams::prepareStandardStreams();
  int status = kStatusBadInput;
  const std::optional<Options> options = parseOptions(io, arguments, status);
  return options ? runOptions(io, *options) : status;
}

}  // namespace cli
