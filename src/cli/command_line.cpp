#include "cli/command_line.hpp"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "calculator/calculator.hpp"
#include "cli/crc16.hpp"
#include "cli/frame_text.hpp"
#include "cli/stream_io.hpp"
#include "cli/streams.hpp"

namespace cli {
namespace {

constexpr std::string_view kPrefix = "crc16calc : ";
constexpr std::string_view kHelpHint = "Saisissez \xc2\xab crc16calc --help \xc2\xbb pour plus d'informations.";
constexpr std::string_view kNotAByte =
    "n'est pas un octet (deux chiffres hexad\xc3\xa9"
    "cimaux, de 00 \xc3\xa0 FF)";

std::string inQuotes(std::string_view text) { return "\xc2\xab " + safeForMessage(text) + " \xc2\xbb"; }

// A mistake on the command line: its message, the hint, status 2.
int usageError(std::string_view what) {
  writeMessage(std::string(kPrefix) + std::string(what));
  writeMessage(kHelpHint);
  return kStatusBadInput;
}

int writeFailure(int error) {
  writeMessage(std::string(kPrefix) + "impossible d'\xc3\xa9" +
               "crire sur la sortie standard : " + std::strerror(error));
  return kStatusWriteFailed;
}

// Prints one line of the answer and ends: 0, or 3 when it cannot be written.
int printLine(std::string_view line) {
  OutputBuffer out(STDOUT_FILENO);
  out.append(line);
  out.append("\n");
  if (!out.flush()) return writeFailure(out.error());
  return kStatusOk;
}

// --frame SLAVE FUNCTION ADDRESS COUNT

struct FrameArgument {
  std::string_view name;
  std::uint32_t max;
};
constexpr std::array<FrameArgument, 4> kFrameArguments{{
    {"ESCLAVE", 255},
    {"FONCTION", 255},
    {"ADRESSE", 65535},
    {"NOMBRE", 65535},
}};

int runFrame(std::span<const std::string_view> arguments) {
  if (arguments.size() != kFrameArguments.size()) {
    return usageError("--frame attend 4 arguments, ESCLAVE FONCTION ADRESSE NOMBRE (" +
                      std::to_string(arguments.size()) + " donn\xc3\xa9" + (arguments.size() > 1 ? "s" : "") + ")");
  }
  std::array<std::uint32_t, 4> values{};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const FrameArgument& argument = kFrameArguments[i];
    const ParsedNumber number = parseNumber(arguments[i], argument.max);
    std::string message = "--frame, ";
    message += argument.name;
    message += " ";
    message += inQuotes(arguments[i]);
    if (number.status == ParsedNumber::Status::NotANumber) {
      message +=
          " n'est pas un nombre (d\xc3\xa9"
          "cimal, ou hexad\xc3\xa9"
          "cimal \xc3\xa9"
          "crit 0x\xe2\x80\xa6 ou &H\xe2\x80\xa6, de 0 \xc3\xa0 ";
      message += std::to_string(argument.max);
      message += ")";
      return usageError(message);
    }
    if (number.status == ParsedNumber::Status::OutOfRange) {
      message += " hors limites : de 0 \xc3\xa0 ";
      message += std::to_string(argument.max);
      return usageError(message);
    }
    values[i] = number.value;
  }
  std::array<std::uint8_t, 8> frame{
      static_cast<std::uint8_t>(values[0]),      static_cast<std::uint8_t>(values[1]),
      static_cast<std::uint8_t>(values[2] >> 8), static_cast<std::uint8_t>(values[2] & 0xFFU),
      static_cast<std::uint8_t>(values[3] >> 8), static_cast<std::uint8_t>(values[3] & 0xFFU),
  };
  const std::uint16_t crc = crc16Modbus(std::span(frame).first(6));
  frame[6] = crcLowByte(crc);
  frame[7] = crcHighByte(crc);
  return printLine(bytesText(frame));
}

// --crc and --check

enum class Mode { Crc, Check };

std::string_view modeName(Mode mode) { return mode == Mode::Crc ? "--crc" : "--check"; }

// Why a frame cannot be answered, or empty when it can.
std::string frameFault(Mode mode, std::size_t size) {
  if (size == 0) return "aucun octet";
  if (mode == Mode::Check && size < 3) {
    return "trame de " + std::to_string(size) + " octet" + (size > 1 ? "s" : "") +
           " ; il en faut au moins 3, dont les deux derniers sont le CRC";
  }
  return {};
}

// The answer to a frame of `size` bytes held in `bytes`, which has room for
// two more; writes it with its line end into `out`. True for a CRC found
// correct or computed.
bool answer(Mode mode, std::uint8_t* bytes, std::size_t size, OutputBuffer& out) {
  if (mode == Mode::Crc) {
    const std::uint16_t crc = crc16Modbus(std::span<const std::uint8_t>(bytes, size));
    bytes[size] = crcLowByte(crc);
    bytes[size + 1] = crcHighByte(crc);
    char* at = out.reserve(3 * (size + 2) + 1);
    char* end = formatBytes(std::span<const std::uint8_t>(bytes, size + 2), at);
    *end++ = '\n';
    out.commit(end);
    return true;
  }
  const CheckResult result = checkFrame(std::span<const std::uint8_t>(bytes, size));
  out.append(result.answer);
  out.append("\n");
  return result.correct;
}

int runOnArguments(Mode mode, std::span<const std::string_view> arguments) {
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
      return usageError(where + " : " + inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
    }
    bytes.resize(at + parsed.count);
  }
  if (const std::string fault = frameFault(mode, bytes.size()); !fault.empty()) {
    return usageError(std::string(modeName(mode)) + " : " + fault);
  }
  bytes.resize(bytes.size() + 2);
  OutputBuffer out(STDOUT_FILENO);
  const bool correct = answer(mode, bytes.data(), bytes.size() - 2, out);
  if (!out.flush()) return writeFailure(out.error());
  return correct ? kStatusOk : kStatusCheckFailed;
}

// One frame per line of standard input, one answer per frame.
int runOnInput(Mode mode) {
  OutputBuffer out(STDOUT_FILENO);
  // Answers wait in the buffer only while more input is at hand: before
  // each read they are written, so a line typed or sent on its own gets its
  // answer at once, and a file or a fast pipe is answered in large writes.
  LineReader reader(STDIN_FILENO, kMaxLineLength, [&out] { out.flush(); });
  std::vector<std::uint8_t> bytes(kMaxLineLength / 2 + 2);
  std::uint64_t number = 0;
  bool badLine = false;
  bool checkFailed = false;
  // A message follows the answers before it, also when both streams share
  // one file.
  auto lineMessage = [&](std::string_view what) {
    out.flush();
    writeMessage(std::string(kPrefix) + std::string(modeName(mode)) + ", ligne " + std::to_string(number) + " : " +
                 std::string(what));
    badLine = true;
  };
  while (!out.failed()) {
    const LineReader::Next next = reader.next();
    if (next.kind == LineReader::Kind::End) break;
    if (next.kind == LineReader::Kind::ReadError) {
      out.flush();
      writeMessage(std::string(kPrefix) + "impossible de lire l'entr\xc3\xa9" +
                   "e standard : " + std::strerror(next.error));
      badLine = true;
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
    if (parsed.count < (mode == Mode::Crc ? 1U : 3U)) {
      lineMessage(frameFault(mode, parsed.count));
      continue;
    }
    if (!answer(mode, bytes.data(), parsed.count, out)) checkFailed = true;
  }
  if (!out.flush()) return writeFailure(out.error());
  if (badLine) {
    writeMessage(kHelpHint);
    return kStatusBadInput;
  }
  return checkFailed ? kStatusCheckFailed : kStatusOk;
}

int runBytes(Mode mode, std::span<const std::string_view> arguments) {
  return arguments.empty() ? runOnInput(mode) : runOnArguments(mode, arguments);
}

int runInfo(std::string_view option, std::span<const std::string_view> arguments, const std::string& text) {
  if (!arguments.empty()) return usageError(std::string(option) + " ne prend pas d'argument");
  return printLine(text.substr(0, text.size() - 1));
}

}  // namespace

int runCommandLine(std::span<const std::string_view> arguments) {
  prepareStandardStreams();

  const std::string_view option = arguments.front();
  const std::span<const std::string_view> rest = arguments.subspan(1);
  if (option == "--frame") return runFrame(rest);
  if (option == "--crc") return runBytes(Mode::Crc, rest);
  if (option == "--check") return runBytes(Mode::Check, rest);
  if (option == "--help" || option == "-h") return runInfo(option, rest, helpText());
  if (option == "--version" || option == "-V") return runInfo(option, rest, versionText());
  if (option.starts_with("-")) return usageError("option inconnue " + inQuotes(option));
  return usageError("argument inattendu " + inQuotes(option) + " : une option est attendue en premier");
}

std::string helpText() {
  return "Usage: crc16calc [OPTION [ARGUMENT...]]\n"
         "Calcule le CRC-16/MODBUS des trames MODBUS (JBUS).\n"
         "Sans argument : la console de saisie d'une requ\xc3\xaate de lecture de mots.\n"
         "\n"
         "Options :\n"
         "  --frame ESCLAVE FONCTION ADRESSE NOMBRE\n"
         "                 affiche la requ\xc3\xaate de lecture de 8 octets : esclave,\n"
         "                 fonction, adresse et nombre (octet fort en premier), puis\n"
         "                 le CRC (octet faible en premier) ; ESCLAVE et FONCTION de\n"
         "                 0 \xc3\xa0 255, ADRESSE et NOMBRE de 0 \xc3\xa0 65535, en d\xc3\xa9"
         "cimal ou\n"
         "                 en hexad\xc3\xa9"
         "cimal (0x9C40 ou &H9C40)\n"
         "  --crc [OCTETS...]\n"
         "                 affiche les octets suivis de leurs deux octets de CRC\n"
         "  --check [OCTETS...]\n"
         "                 v\xc3\xa9rifie une trame (3 octets ou plus) dont les deux\n"
         "                 derniers octets sont le CRC\n"
         "  -h, --help     affiche cette aide et termine\n"
         "  -V, --version  affiche la version et termine\n"
         "\n"
         "Les OCTETS s'\xc3\xa9"
         "crivent en paires de chiffres hexad\xc3\xa9"
         "cimaux, s\xc3\xa9par\xc3\xa9"
         "es ou non\n"
         "par des blancs, \xc2\xab : \xc2\xbb ou \xc2\xab , \xc2\xbb : 01 03 00 00 00 0A, 01:03:00, 0103000000 0A.\n"
         "Sans OCTETS, --crc et --check lisent l'entr\xc3\xa9"
         "e standard : une trame par\n"
         "ligne, une r\xc3\xa9ponse par ligne dans le m\xc3\xaame ordre ; les lignes vides sont\n"
         "ignor\xc3\xa9"
         "es, une ligne invalide est signal\xc3\xa9"
         "e avec son num\xc3\xa9ro.\n"
         "\n"
         "Exemples :\n"
         "  crc16calc --frame 1 3 0 10          affiche 01 03 00 00 00 0A C5 CD\n"
         "  crc16calc --crc 01 06 00 01 00 03   affiche 01 06 00 01 00 03 98 0B\n"
         "  crc16calc --check 01030000000AC5CD  affiche CRC correct\n"
         "\n"
         "Code de retour : 0 si tout est correct, 1 si un CRC v\xc3\xa9rifi\xc3\xa9 est incorrect,\n"
         "2 pour une entr\xc3\xa9"
         "e invalide, 3 si la sortie standard ne peut \xc3\xaatre \xc3\xa9"
         "crite.\n";
}

std::string versionText() {
  return "crc16calc " CRC16CALC_VERSION
         "\n"
         "Logiciel libre sous licence MIT : vous pouvez le modifier et le redistribuer.\n";
}

std::string stopReportHint(std::string_view report) {
  // "Erreur 6  au cpt-pgm : 309": the error number, then the location.
  auto numberAfter = [&report](std::string_view marker) -> int {
    const std::size_t at = report.find(marker);
    if (at == std::string_view::npos) return -1;
    std::size_t i = at + marker.size();
    while (i < report.size() && report[i] == ' ') ++i;
    int value = 0;
    const std::size_t first = i;
    for (; i < report.size() && report[i] >= '0' && report[i] <= '9' && value < 100000; ++i) {
      value = value * 10 + (report[i] - '0');
    }
    return i == first ? -1 : value;
  };
  if (numberAfter("Erreur") != 6) return {};
  constexpr std::string_view kRange = " prend un nombre de -32768 \xc3\xa0 32767";
  constexpr std::string_view kWide = " \xc3\xa0 65535";
  const std::string start = std::string(kPrefix) + "le champ ";
  switch (numberAfter("cpt-pgm :")) {
    case calculator::kLocationField1:
      return start + "\xc2\xab Numero automate \xc2\xbb" + std::string(kRange) + ".";
    case calculator::kLocationField2:
      return start + "\xc2\xab Fonction Modbus \xc2\xbb" + std::string(kRange) + ".";
    case calculator::kLocationField3:
      return start + "\xc2\xab Adresse (decimal) \xc2\xbb" + std::string(kRange) +
             " ; crc16calc --frame prend l'adresse de 0" + std::string(kWide) + ".";
    case calculator::kLocationField4:
      return start + "\xc2\xab Nb de data \xc2\xbb" + std::string(kRange) +
             " ; crc16calc --frame prend le nombre de 0" + std::string(kWide) + ".";
    case calculator::kLocationCrcLine:
      return std::string(kPrefix) +
             "le CRC d\xc3\xa9passe 65535, ce qui n'arrive qu'avec un champ n\xc3\xa9gatif, ou un num\xc3\xa9ro "
             "d'automate ou une fonction au-del\xc3\xa0 de 255 ; crc16calc --frame prend l'esclave et la fonction "
             "de 0 \xc3\xa0 255, l'adresse et le nombre de 0 \xc3\xa0 65535.";
    default:
      return {};
  }
}

}  // namespace cli
