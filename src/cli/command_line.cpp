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
#include "streams/stream_io.hpp"

namespace cli {
namespace {

enum class Info { None, Help, Version };

struct Options {
  Mode mode = Mode::None;
  bool raw = false;
  Info info = Info::None;
  std::vector<std::string> operands;
};

// Values getopt_long returns for the options that have no short form.
enum : int { kOptFrame = 256, kOptCrc, kOptCheck, kOptDecode, kOptRaw };

constexpr std::array<option, 8> kLongOptions{{
    {"frame", no_argument, nullptr, kOptFrame},
    {"crc", no_argument, nullptr, kOptCrc},
    {"check", no_argument, nullptr, kOptCheck},
    {"decode", no_argument, nullptr, kOptDecode},
    {"raw", no_argument, nullptr, kOptRaw},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// The message for an option getopt_long refused (it returned '?').
std::string refusedOption(std::string_view text, int optionValue) {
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

int runOptions(const Streams& io, const Options& options) {
  if (options.info == Info::Help) return printText(io, helpText());
  if (options.info == Info::Version) return printText(io, versionText());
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
  // The bytes as they are: no carriage return put before a 0A byte.
  if (options.raw) streams::setBinaryOutput(io.out);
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
  streams::prepareStandardStreams();
  int status = kStatusBadInput;
  const std::optional<Options> options = parseOptions(io, arguments, status);
  return options ? runOptions(io, *options) : status;
}

}  // namespace cli
