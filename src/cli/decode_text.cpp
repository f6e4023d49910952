#include "cli/decode_text.hpp"

#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/frame_text.hpp"
#include "modbus/modbus.hpp"

namespace cli {

using modbus::describe;
using modbus::Frame;
using modbus::kWriteSingleCoil;
using modbus::kWriteSingleRegister;
using modbus::readFrame;
using modbus::unreadableReason;

int decodeAnswer(std::span<const std::uint8_t> frame, OutputBuffer& out) {
  std::string text = "Trame : " + bytesText(frame) + "\n";
  int status = kStatusOk;
  if (frame.size() < 5) {
    out.appendText(text + "Pas une trame : trop courte, " + byteCount(frame.size()) +
                   " ; il en faut au moins 5, dont les deux derniers sont le CRC\n");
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

}  // namespace cli
