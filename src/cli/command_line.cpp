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
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "calculator/calculator.hpp"
#include "cli/frame_answers.hpp"
#include "cli/frame_text.hpp"
#include "cli/request_arguments.hpp"
#include "modbus/framing.hpp"
#include "modbus/line_timing.hpp"
#include "modbus/modbus.hpp"
#include "streams/stream_io.hpp"
#include "streams/streams.hpp"

namespace cli {

using modbus::Framing;
namespace {

constexpr std::string_view kHelpHint = "Saisissez \xc2\xab crc16calc --help \xc2\xbb pour plus d'informations.";
constexpr std::string_view kNotAByte =
    "n'est pas un octet (deux chiffres hexad\xc3\xa9"
    "cimaux, de 00 \xc3\xa0 FF)";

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

// Text for people on standard output, in the locale's character set.
int printText(const Streams& io, std::string_view text) {
  OutputBuffer out(io.out);
  out.appendText(text);
  return flushed(io, out, kStatusOk);
}

// ------------------------------------------------------------- options

enum class Info { None, Help, Version };

struct Options {
  AnswerOptions answer;
  RequestOptions request;
  Info info = Info::None;
  modbus::LineSettings line;
  std::vector<std::string> operands;
};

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
    case Mode::To:
      return "--to";
    case Mode::Timing:
      return "--timing";
    case Mode::None:
      break;
  }
  return "";
}

// ------------------------------------------------------------- --frame

int runFrame(const Streams& io, const Options& options) {
  const BuiltRequest built = buildRequest(options.operands, options.request);
  if (!built.fault.empty()) return usageError(io, built.fault);
  OutputBuffer out(io.out);
  const Framing framing = options.answer.framing.value_or(Framing::Rtu);
  writeFramed(modbus::encodeFrame(modbus::frameBytes(built.frame), framing, options.answer.transaction), framing,
              options.answer.raw, out);
  return flushed(io, out, kStatusOk);
}

// ------------------------------------------------------------ --timing

std::string micros(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f \xc2\xb5s", value);
  return text;
}

int runTiming(const Streams& io, const Options& options, std::size_t frameSize) {
  const modbus::LineTiming timing = modbus::lineTiming(options.line);
  const char* parity = options.line.parity == modbus::Parity::Even  ? "parit\xc3\xa9 paire"
                       : options.line.parity == modbus::Parity::Odd ? "parit\xc3\xa9 impaire"
                                                                    : "sans parit\xc3\xa9";
  std::string text = "Ligne : " + std::to_string(options.line.baud) + " bauds, " + parity + ", " +
                     std::to_string(timing.stopBits) + " bit" + (timing.stopBits > 1 ? "s" : "") + " d'arr\xc3\xaat, " +
                     std::to_string(options.line.dataBits) +
                     " bits de donn\xc3\xa9"
                     "es\n";
  text += "Bits par caract\xc3\xa8re : " + std::to_string(timing.bitsPerCharacter) + "\n";
  text += "Temps d'un caract\xc3\xa8re : " + micros(timing.characterMicros) + "\n";
  if (options.line.dataBits == 8) {
    const char* fixed = options.line.baud > modbus::kFixedTimingBaud ? " (fixe au-del\xc3\xa0 de 19200 bauds)" : "";
    text += "t1,5 (silence entre caract\xc3\xa8res) : " + micros(timing.t15Micros) + fixed + "\n";
    text += "t3,5 (silence entre trames) : " + micros(timing.t35Micros) + fixed + "\n";
  }
  if (frameSize != 0) {
    text += "Trame de " + std::to_string(frameSize) + (options.line.dataBits == 8 ? " octets" : " caract\xc3\xa8res") +
            " : " + micros(timing.characterMicros * static_cast<double>(frameSize)) + " sur la ligne\n";
  }
  return printText(io, text);
}

// ---------------------------------------- --crc, --check, --decode, --to

// Why a frame cannot be answered at all, or empty when it can.
std::string frameFault(std::size_t size) { return size == 0 ? "aucun octet" : std::string(); }

// An operand or a line that starts with ':' is an ASCII frame's characters.
bool isAsciiText(std::string_view text) { return !text.empty() && text.front() == ':'; }

int runOnArguments(const Streams& io, const Options& options) {
  const std::vector<std::string>& arguments = options.operands;
  const Mode mode = options.answer.mode;
  std::vector<std::uint8_t> bytes;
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
      return usageError(io, where + " : " + inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
    }
    bytes.resize(at + parsed.count);
  }
  if (ascii) {
    for (const std::string& argument : arguments) bytes.insert(bytes.end(), argument.begin(), argument.end());
  }
  if (const std::string fault = frameFault(bytes.size()); !fault.empty()) {
    return usageError(io, std::string(modeName(mode)) + " : " + fault);
  }
  if (mode == Mode::Timing) {
    // An ASCII frame's characters have 7 data bits.
    Options timing = options;
    if (ascii) timing.line.dataBits = 7;
    return runTiming(io, timing, bytes.size());
  }
  const std::size_t size = bytes.size();
  bytes.resize(size + 2);
  OutputBuffer out(io.out);
  const Answer answer = answerFrame(options.answer, {std::span(bytes.data(), size), ascii}, out);
  if (!answer.fault.empty()) {
    if (!out.flush()) return writeFailure(io, out.error());
    // Bytes that are no frame are a mistake in the arguments; a wrong
    // check is not.
    const std::string what = std::string(modeName(mode)) + " : " + answer.fault;
    if (answer.status == kStatusBadInput) return usageError(io, what);
    message(io, what);
  }
  return flushed(io, out, answer.status);
}

// One frame per line of standard input, one answer per frame.
int runOnInput(const Streams& io, const Options& options) {
  const Mode mode = options.answer.mode;
  OutputBuffer out(io.out);
  // Answers wait in the buffer only while more input is at hand: before
  // each read they are written, so a line typed or sent on its own gets its
  // answer at once, and a file or a fast pipe is answered in large writes.
  LineReader reader(io.in, kMaxLineLength, [&out] { out.flush(); });
  std::vector<std::uint8_t> bytes(kMaxLineLength + 2);
  std::uint64_t number = 0;
  int status = kStatusOk;
  std::uint64_t decoded = 0;
  // A message follows the answers before it, also when both streams share
  // one file. Bad data is no mistake in the arguments: no hint follows.
  auto lineMessage = [&](std::string_view what) {
    out.flush();
    message(io, std::string(modeName(mode)) + ", ligne " + std::to_string(number) + " : " + std::string(what));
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
      status = kStatusBadInput;
      continue;
    }
    std::string_view text = next.text;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    TypedFrame frame;
    if (isAsciiText(text)) {
      std::copy(text.begin(), text.end(), bytes.begin());
      frame = {std::span(bytes.data(), text.size()), true};
    } else {
      const ParsedBytes parsed = parseBytes(text, bytes.data());
      if (parsed.count == 0 && isBlank(text)) continue;
      if (!parsed.ok()) {
        lineMessage(inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
        status = kStatusBadInput;
        continue;
      }
      if (parsed.count == 0) {
        lineMessage("aucun octet");
        status = kStatusBadInput;
        continue;
      }
      frame = {std::span(bytes.data(), parsed.count), false};
    }
    // Readings of successive frames are set apart by a blank line.
    if (mode == Mode::Decode && decoded++ != 0) out.append("\n");
    const Answer answer = answerFrame(options.answer, frame, out);
    if (!answer.fault.empty()) lineMessage(answer.fault);
    status = std::max(status, answer.status);
  }
  return flushed(io, out, status);
}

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
};

constexpr std::array<option, 19> kLongOptions{{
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

bool isNegativeNumber(std::string_view text) {
  return text.size() >= 2 && text[0] == '-' && ((text[1] >= '0' && text[1] <= '9') || text[1] == '.');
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

int runOptions(const Streams& io, const Options& options) {
  if (options.info == Info::Help) return printText(io, helpText());
  if (options.info == Info::Version) return printText(io, versionText());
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
#ifdef _WIN32
  // The bytes as they are: no carriage return put before a 0A byte, nor
  // before an ASCII frame's own CR LF.
  if (options.answer.raw || options.answer.framing == Framing::Ascii || mode == Mode::To) _setmode(io.out, _O_BINARY);
#endif
  if (mode == Mode::Frame) return runFrame(io, options);
  const std::vector<std::string>& operands = options.operands;
  if (mode == Mode::Timing && operands.empty()) return runTiming(io, options, 0);
  if (operands.empty() || (operands.size() == 1 && operands.front() == "-")) {
    if (mode == Mode::Timing) return usageError(io, "--timing prend ses OCTETS en arguments");
    return runOnInput(io, options);
  }
  if (std::find(operands.begin(), operands.end(), "-") != operands.end()) {
    return usageError(io, std::string(modeName(mode)) +
                              " : \xc2\xab - \xc2\xbb (l'entr\xc3\xa9"
                              "e standard) s'emploie seul, sans OCTETS");
  }
  return runOnArguments(io, options);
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
         "  ou : crc16calc --frame [TRAMAGE] [--ref] [--as TYPE] [--raw] ESCLAVE FONCTION\n"
         "                 CHAMP...\n"
         "  ou : crc16calc --frame [--raw] ESCLAVE FONCTION ADRESSE NOMBRE|VALEUR\n"
         "  ou : crc16calc --frame [--raw] ESCLAVE 15 ADRESSE BIT...\n"
         "  ou : crc16calc --frame [--raw] ESCLAVE 16 ADRESSE VALEUR...\n"
         "  ou : crc16calc --crc [TRAMAGE] [--raw] [OCTETS...]\n"
         "  ou : crc16calc --check [TRAMAGE] [OCTETS...]\n"
         "  ou : crc16calc --decode [TRAMAGE] [--as TYPE]... [OCTETS...]\n"
         "  ou : crc16calc --to rtu|ascii|tcp [TRAMAGE] [--raw] [OCTETS...]\n"
         "  ou : crc16calc --timing [--baud N] [--parity P] [--stop N] [OCTETS...]\n"
         "Calcule le CRC-16/MODBUS des trames MODBUS (JBUS), construit les requ\xc3\xaates\n"
         "et lit les trames relev\xc3\xa9"
         "es sur la ligne, en RTU, en ASCII et en TCP.\n"
         "Sans argument : la console de saisie d'une requ\xc3\xaate de lecture de mots.\n"
         "\n"
         "Formes :\n"
         "      --frame    affiche la requ\xc3\xaate : ESCLAVE, FONCTION, puis les champs de la\n"
         "                 requ\xc3\xaate dans l'ordre de la trame, les mots octet fort en\n"
         "                 premier ; le CRC suit, octet faible en premier :\n"
         "                   1 \xc3\xa0 4 : ADRESSE NOMBRE (bits 1 \xc3\xa0 2000, mots 1 \xc3\xa0 125)\n"
         "                   5 : ADRESSE VALEUR (0xFF00 pour 1, ou 0)  6 : ADRESSE VALEUR\n"
         "                   7, 11, 12, 17 : rien      8 : SOUS-FONCTION DONN\xc3\x89"
         "E...\n"
         "                   15 : ADRESSE BIT... (1 \xc3\xa0 1968 bits, 0 ou 1)\n"
         "                   16 : ADRESSE VALEUR... (1 \xc3\xa0 123 mots)\n"
         "                   20 : FICHIER ENREGISTREMENT LONGUEUR, une ou plusieurs fois\n"
         "                   21 : FICHIER ENREGISTREMENT VALEUR..., s\xc3\xa9par\xc3\xa9s par \xc2\xab / \xc2\xbb\n"
         "                   22 : ADRESSE MASQUE-ET MASQUE-OU\n"
         "                   23 : ADRESSE-LECTURE NOMBRE ADRESSE-\xc3\x89"
         "CRITURE VALEUR...\n"
         "                   24 : ADRESSE              43 : 14 CODE-LECTURE OBJET\n"
         "                 Une autre fonction prend ADRESSE VALEUR ; un champ hors des\n"
         "                 limites se construit tel quel (--decode le signale). ESCLAVE\n"
         "                 et FONCTION de 0 \xc3\xa0 255, les autres de 0 \xc3\xa0 65535, en d\xc3\xa9"
         "cimal\n"
         "                 ou en hexad\xc3\xa9"
         "cimal (0x9C40 ou &H9C40)\n"
         "      --crc      affiche les octets ferm\xc3\xa9s dans le tramage : suivis de leurs\n"
         "                 deux octets de CRC, de leur LRC, ou pr\xc3\xa9"
         "c\xc3\xa9"
         "d\xc3\xa9s de l'en-t\xc3\xaate MBAP\n"
         "      --check    v\xc3\xa9rifie une trame (3 octets ou plus en RTU) : son CRC, son\n"
         "                 LRC ou son en-t\xc3\xaate MBAP\n"
         "      --decode   v\xc3\xa9rifie une trame et nomme chacun de ses champs, en requ\xc3\xaate\n"
         "                 et en r\xc3\xa9ponse ; sans tramage donn\xc3\xa9, le reconna\xc3\xaet : \xc2\xab : \xc2\xbb "
         "est\n"
         "                 ASCII, un CRC juste RTU, un en-t\xc3\xaate MBAP juste TCP\n"
         "      --to T     convertit une trame v\xc3\xa9rifi\xc3\xa9"
         "e vers le tramage T, rtu, ascii\n"
         "                 ou tcp (une trame au CRC ou au LRC faux n'est pas convertie)\n"
         "      --timing   affiche les bits d'un caract\xc3\xa8re, son temps, t1,5 et t3,5, et\n"
         "                 le temps des OCTETS sur la ligne ; --baud N (19200), --parity\n"
         "                 even, odd ou none (even), --stop 1 ou 2 (1, 2 sans parit\xc3\xa9)\n"
         "\n"
         "Tramage (RTU par d\xc3\xa9"
         "faut) :\n"
         "      --rtu      esclave, PDU et CRC-16 ; le RTU sur TCP des passerelles (un\n"
         "                 port qui porte des trames RTU) est du tramage RTU\n"
         "      --ascii    \xc2\xab : \xc2\xbb, l'esclave et le PDU en paires hexad\xc3\xa9"
         "cimales, le LRC\n"
         "                 (compl\xc3\xa9ment \xc3\xa0 deux de la somme des octets), CR LF\n"
         "      --tcp      en-t\xc3\xaate MBAP (transaction, protocole 0, longueur, unit\xc3\xa9), PDU\n"
         "      --transaction N  l'identifiant de transaction MBAP, de 0 \xc3\xa0 65535 (1)\n"
         "\n"
         "Options :\n"
         "      --ref      --frame lit chaque ADRESSE comme une r\xc3\xa9"
         "f\xc3\xa9rence de registre,\n"
         "                 de 5 ou 6 chiffres : 0xxxx (fonctions 1, 5, 15), 1xxxx (2),\n"
         "                 3xxxx (4), 4xxxx (3, 6, 16, 22, 23, 24) ; 40001 ou 400001\n"
         "                 est l'adresse 0\n"
         "      --as TYPE[:ORDRE]  montre les mots des registres (r\xc3\xa9ponses de 3, 4, 23,\n"
         "                 24, requ\xc3\xaates de 6, 16, 23) en int16, uint16, hex, int32,\n"
         "                 uint32, float32, int64, uint64, float64 ou text ; ORDRE :\n"
         "                 ABCD (par d\xc3\xa9"
         "faut), CDAB (mots invers\xc3\xa9s), BADC (octets\n"
         "                 invers\xc3\xa9s dans chaque mot), DCBA (les deux) ; text:BA ;\n"
         "                 r\xc3\xa9p\xc3\xa9table ; avec --frame, le type des VALEUR de 6, 16 et 23\n"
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
         "par des blancs, \xc2\xab : \xc2\xbb ou \xc2\xab , \xc2\xbb : 01 03 00 00 00 0A, 01:03:00, 0103000000 0A ;\n"
         "une trame ASCII s'\xc3\xa9"
         "crit telle quelle, \xc2\xab : \xc2\xbb en t\xc3\xaate : :01030000000AF2.\n"
         "Sans OCTETS, ou avec \xc2\xab - \xc2\xbb, --crc, --check, --decode et --to lisent l'entr\xc3\xa9"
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
         "  crc16calc --frame 1 16 0 10 258\n"
         "                 affiche 01 10 00 00 00 02 04 00 0A 01 02 53 FC\n"
         "  crc16calc --frame --ascii 1 3 0 10  affiche :01030000000AF2\n"
         "  crc16calc --frame --tcp 1 3 0 10\n"
         "                 affiche 00 01 00 00 00 06 01 03 00 00 00 0A\n"
         "  crc16calc --frame --ref 1 4 30010 2 lit le mot d'entr\xc3\xa9"
         "e d'adresse 9\n"
         "  crc16calc --frame --as float32:CDAB 1 16 0 12.5 -3.25\n"
         "  crc16calc --frame 1 43 14 1 0       identification de l'\xc3\xa9quipement, de base\n"
         "  crc16calc --crc 01 06 00 01 00 03   affiche 01 06 00 01 00 03 98 0B\n"
         "  crc16calc --check --rtu 01030000000AC5CD  affiche CRC correct\n"
         "  crc16calc --decode 01 03 02 00 0A 38 43\n"
         "  crc16calc --decode --as float32 01 03 04 41 48 00 00 6E 19\n"
         "  crc16calc --to tcp --transaction 7 01 03 00 00 00 0A C5 CD\n"
         "  crc16calc --timing --baud 9600 --parity none --stop 1 01 03 00 00 00 0A C5 CD\n"
         "\n"
         "Code de retour : 0 si tout est correct, 1 si un CRC ou un LRC v\xc3\xa9rifi\xc3\xa9 est\n"
         "incorrect, 2 pour une entr\xc3\xa9"
         "e invalide ou des octets qui ne sont pas une\n"
         "trame, 3 si la sortie standard ne peut \xc3\xaatre \xc3\xa9"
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
