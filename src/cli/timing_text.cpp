#include "cli/timing_text.hpp"

#include <cstdio>
#include <optional>
#include <vector>

#include "cli/answers.hpp"
#include "cli/frame_answers.hpp"

namespace cli {
namespace {

std::string micros(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f \xc2\xb5s", value);
  return text;
}

}  // namespace

int runTiming(const Streams& io, modbus::LineSettings line, std::span<const std::string> operands) {
  std::size_t frameSize = 0;
  if (!operands.empty()) {
    std::vector<std::uint8_t> bytes;
    int status = kStatusBadInput;
    const std::optional<TypedFrame> frame = frameOfArguments(io, Mode::Timing, operands, bytes, status);
    if (!frame) return status;
    frameSize = frame->bytes.size();
    // An ASCII frame's characters have 7 data bits.
    if (frame->ascii) line.dataBits = 7;
  }
  const modbus::LineTiming timing = modbus::lineTiming(line);
  const char* parity = line.parity == modbus::Parity::Even  ? "parit\xc3\xa9 paire"
                       : line.parity == modbus::Parity::Odd ? "parit\xc3\xa9 impaire"
                                                            : "sans parit\xc3\xa9";
  std::string text = "Ligne : " + std::to_string(line.baud) + " bauds, " + parity + ", " +
                     std::to_string(timing.stopBits) + " bit" + (timing.stopBits > 1 ? "s" : "") + " d'arr\xc3\xaat, " +
                     std::to_string(line.dataBits) +
                     " bits de donn\xc3\xa9"
                     "es\n";
  text += "Bits par caract\xc3\xa8re : " + std::to_string(timing.bitsPerCharacter) + "\n";
  text += "Temps d'un caract\xc3\xa8re : " + micros(timing.characterMicros) + "\n";
  if (line.dataBits == 8) {
    const char* fixed = line.baud > modbus::kFixedTimingBaud ? " (fixe au-del\xc3\xa0 de 19200 bauds)" : "";
    text += "t1,5 (silence entre caract\xc3\xa8res) : " + micros(timing.t15Micros) + fixed + "\n";
    text += "t3,5 (silence entre trames) : " + micros(timing.t35Micros) + fixed + "\n";
  }
  if (frameSize != 0) {
    text += "Trame de " + std::to_string(frameSize) + (line.dataBits == 8 ? " octets" : " caract\xc3\xa8res") + " : " +
            micros(timing.characterMicros * static_cast<double>(frameSize)) + " sur la ligne\n";
  }
  return printText(io, text);
}

}  // namespace cli
