#include "cli/decode_text.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cli/frame_text.hpp"
#include "modbus/modbus.hpp"

namespace cli {

using modbus::FramedReading;
using modbus::Framing;

namespace {

// The shortest RTU frame: the slave, a function that asks nothing more
// (7, 11, 12, 17) and the CRC.
constexpr std::size_t kLeastRtu = 4;
// Above every status a reading gives.
constexpr int kWorst = 3;

// What the framing adds to the slave and the PDU, in bytes.
std::size_t framingBytes(Framing framing) {
  return framing == Framing::Rtu ? 2 : framing == Framing::Ascii ? 1 : modbus::kMbapSize - 1;
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The readings of a body, each headed, field by field; 0, or 2 when it
// has none.
int readingsText(const FramedReading& reading, Framing framing, const WordViews& views, std::string& text) {
  const std::vector<modbus::Frame> readings = modbus::readFrame(reading.body);
  if (readings.empty()) {
    text += "Pas une trame connue : " + unreadableReason(reading.body, framingBytes(framing)) + "\n";
    return 2;
  }
  for (const modbus::Frame& frame : readings) {
    const char* kind = frame.kind == modbus::Frame::Kind::Request ? "requ\xc3\xaate"
                       : frame.kind == modbus::Frame::Kind::Reply ? "r\xc3\xa9ponse"
                                                                  : "r\xc3\xa9ponse d'exception";
    // Each kind starts with r, made a capital when it starts the line.
    if (readings.size() > 1) {
      text += "Lue comme ";
      text += kind;
    } else {
      text += 'R';
      text += kind + 1;
    }
    const modbus::FunctionLayout* layout = modbus::findFunction(frame.function);
    if (frame.kind == modbus::Frame::Kind::Reply && layout != nullptr &&
        layout->request.fieldCount == layout->reply.fieldCount && layout->request.data == layout->reply.data) {
      text +=
          " (l'\xc3\xa9"
          "cho de la requ\xc3\xaate)";
    }
    text += " :\n";
    describeInto(text, frame, views);
  }
  return 0;
}

}  // namespace

const char* framingName(Framing framing) {
  switch (framing) {
    case Framing::Rtu:
      return "RTU";
    case Framing::Ascii:
      return "ASCII";
    case Framing::Tcp:
      break;
  }
  return "TCP";
}

FramedReading readTyped(TypedFrame frame, Framing framing) {
  if (framing != Framing::Ascii || frame.ascii) return modbus::readFramed(frame.bytes, framing);
  std::string text = ":";
  text += bytesText(frame.bytes);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  const std::span<const std::uint8_t> characters(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return modbus::readFramed(characters, Framing::Ascii);
}

modbus::FrameCheck checkTyped(TypedFrame frame, Framing framing) {
  // ASCII typed as bytes is first written as characters: readTyped() does.
  if (framing == Framing::Ascii && !frame.ascii) return readTyped(frame, framing);
  return modbus::checkFramed(frame.bytes, framing);
}

std::string faultText(const modbus::FrameCheck& reading, Framing framing, TypedFrame frame) {
  using Fault = modbus::FrameCheck::Fault;
  const std::string position = std::to_string(reading.at + 1);
  switch (reading.fault) {
    case Fault::TooShort: {
      const std::size_t size = frame.bytes.size();
      const std::string unit = frame.ascii ? " caract\xc3\xa8re" : " octet";
      return "trame de " + std::to_string(size) + unit + (size > 1 ? "s" : "") + " ; il en faut au moins " +
             (framing == Framing::Rtu   ? "3, dont les deux derniers sont le CRC"
              : framing == Framing::Tcp ? "8, l'en-t\xc3\xaate MBAP et le code de fonction"
                                        : "7, \xc2\xab : \xc2\xbb, l'adresse, la fonction et le LRC");
    }
    case Fault::NoColon:
      return "une trame ASCII commence par \xc2\xab : \xc2\xbb";
    case Fault::NotHex:
      return "caract\xc3\xa8re " + position + " " + inQuotes(asText(frame.bytes.subspan(reading.at, 1))) +
             " : pas un chiffre hexad\xc3\xa9"
             "cimal";
    case Fault::OddDigits:
      return "nombre impair de chiffres hexad\xc3\xa9"
             "cimaux : le caract\xc3\xa8re " +
             position + " reste seul";
    case Fault::Protocol:
      return "octets 3 et 4 : identifiant de protocole " + std::to_string(reading.found) + ", celui de MODBUS est 0";
    case Fault::Length:
      return "octets 5 et 6 : longueur MBAP " + std::to_string(reading.found) + ", mais " +
             std::to_string(reading.expected) + " octets la suivent";
    case Fault::TooLong:
      return "octets 5 et 6 : " + mbapLengthOverLimit(reading.found);
    case Fault::None:
      break;
  }
  return {};
}

std::string mbapLengthOverLimit(std::uint32_t length) {
  return "longueur MBAP " + std::to_string(length) + " au-del\xc3\xa0 de la limite de " +
         std::to_string(modbus::kMaxMbapLength) + " (une trame TCP compte " +
         std::to_string(modbus::kMaxTcpFrameBytes) + " octets au plus)";
}

std::string checkText(const modbus::FrameCheck& reading, Framing framing) {
  std::string text;
  appendCheckText(text, reading, framing);
  return text;
}

void appendCheckText(std::string& out, const modbus::FrameCheck& reading, Framing framing) {
  if (framing == Framing::Tcp) {
    out += "En-t\xc3\xaate MBAP : transaction ";
    out += std::to_string(reading.transaction);
    out += ", protocole 0, longueur ";
    out += std::to_string(reading.bodySize);
    return;
  }
  out += framing == Framing::Rtu ? "CRC" : "LRC";
  if (reading.checkCorrect()) {
    out += " correct";
    return;
  }
  const std::span<const std::uint8_t> computed(reading.computedCheck.data(), reading.checkSize);
  const std::span<const std::uint8_t> found(reading.foundCheck.data(), reading.checkSize);
  out += " incorrect : attendu ";
  appendBytesText(out, computed);
  out += ", trouv\xc3\xa9 ";
  appendBytesText(out, found);
}

int decodeAnswer(const AnswerOptions& options, TypedFrame frame, OutputBuffer& out) {
  // The framings this frame is read in (one or two), each with its reading.
  struct Framed {
    Framing framing = Framing::Rtu;
    FramedReading reading;
  };
  std::array<Framed, 2> framings;
  std::size_t count = 0;
  if (frame.ascii || options.framing) {
    const Framing framing = frame.ascii ? Framing::Ascii : *options.framing;
    framings[count++] = {framing, readTyped(frame, framing)};
  } else {
    FramedReading rtu = modbus::readFramed(frame.bytes, Framing::Rtu);
    const bool rightCrc = frame.bytes.size() >= kLeastRtu && rtu.ok() && rtu.checkCorrect();
    FramedReading tcp = modbus::readFramed(frame.bytes, Framing::Tcp);
    const bool rightHeader = tcp.ok();
    // RTU when its CRC is right, and when neither fits: an RTU frame with a
    // wrong CRC is the likeliest.
    if (rightCrc || !rightHeader) framings[count++] = {Framing::Rtu, std::move(rtu)};
    if (rightHeader) framings[count++] = {Framing::Tcp, std::move(tcp)};
  }
  const std::span<const Framed> framed(framings.data(), count);
  // One text for every frame, its room kept from one frame to the next.
  thread_local std::string text;
  text.assign("Trame ");
  text += framingName(framed.front().framing);
  if (framed.size() > 1) {
    text += " ou ";
    text += framingName(framed.back().framing);
  }
  text += " : ";
  if (frame.ascii) {
    // The characters as given, but any that is not printable ASCII shown
    // as \xNN: an input line cannot send the terminal a control sequence.
    appendSafeForMessage(text, asText(frame.bytes), frame.bytes.size());
  } else {
    appendBytesText(text, frame.bytes);
  }
  text += '\n';
  if (!frame.ascii && framed.front().framing == Framing::Rtu && frame.bytes.size() < kLeastRtu && framed.size() == 1) {
    out.appendText(text + "Pas une trame : trop courte, " + byteCount(frame.bytes.size()) +
                   " ; il en faut au moins 4, dont les deux derniers sont le CRC\n");
    return 2;
  }
  // Read in several framings, the frame is as good as its best reading.
  int status = kWorst;
  for (const auto& [framing, reading] : framed) {
    if (framed.size() > 1) {
      text += "En ";
      text += framingName(framing);
      text += " :\n";
    }
    if (!reading.ok()) {
      text += "Pas une trame : " + faultText(reading, framing, frame) + "\n";
      status = std::min(status, 2);
      continue;
    }
    appendCheckText(text, reading, framing);
    text += '\n';
    const int read = readingsText(reading, framing, options.views, text);
    status = std::min(status, std::max(read, reading.checkCorrect() ? 0 : 1));
  }
  out.appendText(text);
  return status;
}

}  // namespace cli
