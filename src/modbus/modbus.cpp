#include "modbus/modbus.hpp"

#include <cstdio>

#include "modbus/crc16.hpp"

namespace modbus {
namespace {

std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8U | bytes[at + 1]);
}

void appendWord(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word >> 8U));
  bytes.push_back(static_cast<std::uint8_t>(word & 0xFFU));
}

bool readsBits(std::uint8_t function) { return function == kReadCoils || function == kReadDiscreteInputs; }
bool readsWords(std::uint8_t function) { return function == kReadHoldingRegisters || function == kReadInputRegisters; }
bool writesOne(std::uint8_t function) { return function == kWriteSingleCoil || function == kWriteSingleRegister; }
bool writesMany(std::uint8_t function) {
  return function == kWriteMultipleCoils || function == kWriteMultipleRegisters;
}
bool handlesBits(std::uint8_t function) {
  return readsBits(function) || function == kWriteSingleCoil || function == kWriteMultipleCoils;
}

// Address and quantity, the six bytes every request of 1 to 6 and the
// replies of 5, 6, 15 and 16 are made of.
bool addressAndQuantity(const Frame& frame) {
  return frame.kind == Frame::Kind::Request ? !writesMany(frame.function)
                                            : !readsBits(frame.function) && !readsWords(frame.function);
}

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string hex2(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string wordText(std::uint16_t value) { return std::to_string(value) + " (" + hex4(value) + ")"; }

// "de 1 \xc3\xa0 125"
std::string range(unsigned low, unsigned high) {
  return "de " + std::to_string(low) + " \xc3\xa0 " + std::to_string(high);
}

}  // namespace

bool knownFunction(std::uint8_t function) { return (function >= 1 && function <= 6) || writesMany(function); }

const char* functionName(std::uint8_t function) {
  switch (function) {
    case kReadCoils:
      return "lecture de bits de sortie";
    case kReadDiscreteInputs:
      return "lecture de bits d'entr\xc3\xa9"
             "e";
    case kReadHoldingRegisters:
      return "lecture de mots";
    case kReadInputRegisters:
      return "lecture de mots d'entr\xc3\xa9"
             "e";
    case kWriteSingleCoil:
      return "\xc3\xa9"
             "criture d'un bit";
    case kWriteSingleRegister:
      return "\xc3\xa9"
             "criture d'un mot";
    case kWriteMultipleCoils:
      return "\xc3\xa9"
             "criture de bits";
    case kWriteMultipleRegisters:
      return "\xc3\xa9"
             "criture de mots";
    default:
      return "";
  }
}

const char* exceptionMeaning(std::uint8_t code) {
  switch (code) {
    case 1:
      return "fonction non reconnue par l'esclave";
    case 2:
      return "adresse de donn\xc3\xa9"
             "es hors de l'esclave";
    case 3:
      return "valeur de donn\xc3\xa9"
             "es refus\xc3\xa9"
             "e";
    case 4:
      return "d\xc3\xa9"
             "faillance de l'esclave pendant l'action";
    case 5:
      return "demande accept\xc3\xa9"
             "e, traitement long en cours";
    case 6:
      return "esclave occup\xc3\xa9, demande \xc3\xa0 renvoyer plus tard";
    case 8:
      return "erreur de parit\xc3\xa9 de la m\xc3\xa9moire de l'esclave";
    case 10:
      return "passerelle : aucun chemin vers l'esclave";
    case 11:
      return "passerelle : l'esclave vis\xc3\xa9 ne r\xc3\xa9pond pas";
    default:
      return nullptr;
  }
}

std::vector<std::uint8_t> frameBytes(const Frame& frame) {
  std::vector<std::uint8_t> bytes{frame.slave};
  if (frame.kind == Frame::Kind::Exception) {
    bytes.push_back(static_cast<std::uint8_t>(frame.function | kExceptionBit));
    bytes.push_back(frame.exceptionCode);
    return bytes;
  }
  bytes.push_back(frame.function);
  if (addressAndQuantity(frame)) {
    appendWord(bytes, frame.address);
    appendWord(bytes, frame.quantity);
    return bytes;
  }
  if (frame.kind == Frame::Kind::Request) {
    appendWord(bytes, frame.address);
    appendWord(bytes, frame.quantity);
  }
  bytes.push_back(static_cast<std::uint8_t>(frame.data.size()));
  bytes.insert(bytes.end(), frame.data.begin(), frame.data.end());
  return bytes;
}

std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> bytes) {
  const std::uint16_t crc = crc16Modbus(bytes);
  bytes.push_back(crcLowByte(crc));
  bytes.push_back(crcHighByte(crc));
  return bytes;
}

std::vector<Frame> readFrame(std::span<const std::uint8_t> body) {
  std::vector<Frame> readings;
  if (body.size() < 3) return readings;
  Frame frame;
  frame.slave = body[0];
  const std::uint8_t code = body[1];
  if ((code & kExceptionBit) != 0) {
    frame.function = static_cast<std::uint8_t>(code & ~kExceptionBit);
    // An exception reply reads the same for every function: the answer a
    // test frame of any function code gets back.
    if (body.size() == 3) {
      frame.kind = Frame::Kind::Exception;
      frame.exceptionCode = body[2];
      readings.push_back(frame);
    }
    return readings;
  }
  frame.function = code;
  if (!knownFunction(code)) return readings;
  // Address and quantity: requests of 1 to 6, replies of 5, 6, 15 and 16.
  if (body.size() == 6) {
    frame.address = wordAt(body, 2);
    frame.quantity = wordAt(body, 4);
    if (!writesMany(code)) {
      frame.kind = Frame::Kind::Request;
      readings.push_back(frame);
    }
    if (writesOne(code) || writesMany(code)) {
      frame.kind = Frame::Kind::Reply;
      readings.push_back(frame);
    }
  }
  // A request of 15 or 16: address, quantity, byte count and the data.
  if (writesMany(code) && body.size() >= 7 && body[6] == body.size() - 7 &&
      (code == kWriteMultipleCoils || body[6] % 2 == 0)) {
    Frame request = frame;
    request.kind = Frame::Kind::Request;
    request.address = wordAt(body, 2);
    request.quantity = wordAt(body, 4);
    request.data.assign(body.begin() + 7, body.end());
    readings.push_back(std::move(request));
  }
  // A reply of 1 to 4: byte count and the data.
  if ((readsBits(code) || readsWords(code)) && body[2] == body.size() - 3 && (readsBits(code) || body[2] % 2 == 0)) {
    Frame reply = frame;
    reply.kind = Frame::Kind::Reply;
    reply.data.assign(body.begin() + 3, body.end());
    readings.push_back(std::move(reply));
  }
  return readings;
}

std::string unreadableReason(std::span<const std::uint8_t> body) {
  if (body.size() < 3) return "trop courte : " + std::to_string(body.size() + 2) + " octets avec le CRC";
  const std::uint8_t code = body[1];
  const auto function = static_cast<std::uint8_t>(code & ~kExceptionBit);
  const std::string size = std::to_string(body.size() + 2) + " octets";
  if ((code & kExceptionBit) != 0) return "une r\xc3\xa9ponse d'exception a 5 octets, pas " + size;
  if (!knownFunction(function)) {
    return "fonction " + std::to_string(code) + " (" + hex2(code) +
           ") inconnue ici : seules 1 \xc3\xa0 6, 15 et 16 se lisent";
  }
  if (readsBits(code) || readsWords(code)) {
    return "une requ\xc3\xaate de la fonction " + std::to_string(code) +
           " a 8 octets, une r\xc3\xa9ponse 5 plus son nombre d'octets (3e octet)" +
           (readsWords(code) ? ", pair" : "") + " ; ici " + size;
  }
  if (writesOne(code)) {
    return "une requ\xc3\xaate ou une r\xc3\xa9ponse de la fonction " + std::to_string(code) + " a 8 octets, pas " +
           size;
  }
  return "une r\xc3\xa9ponse de la fonction " + std::to_string(code) +
         " a 8 octets, une requ\xc3\xaate 9 plus son nombre d'octets (7e octet)" +
         (code == kWriteMultipleRegisters ? ", pair" : "") + " ; ici " + size;
}

std::vector<std::string> protocolRemarks(const Frame& frame) {
  std::vector<std::string> remarks;
  if (frame.kind == Frame::Kind::Exception) {
    if (exceptionMeaning(frame.exceptionCode) == nullptr) remarks.push_back("code d'exception inconnu du protocole");
    return remarks;
  }
  const std::uint8_t f = frame.function;
  const bool request = frame.kind == Frame::Kind::Request;
  if (f == kWriteSingleCoil && frame.quantity != kCoilOn && frame.quantity != kCoilOff) {
    remarks.push_back("la valeur de la fonction 5 est 0xFF00 (1) ou 0x0000 (0)");
  }
  unsigned maxQuantity = 0;
  if (request && readsBits(f)) maxQuantity = kMaxReadBits;
  if (request && readsWords(f)) maxQuantity = kMaxReadWords;
  if (writesMany(f)) maxQuantity = f == kWriteMultipleCoils ? kMaxWriteBits : kMaxWriteWords;
  if (maxQuantity != 0) {
    if (frame.quantity < 1 || frame.quantity > maxQuantity) {
      remarks.push_back("le nombre va " + range(1, maxQuantity) + " pour la fonction " + std::to_string(f));
    } else if (frame.address + frame.quantity > 65536U) {
      remarks.push_back("l'adresse plus le nombre d\xc3\xa9passe la derni\xc3\xa8re adresse, 65535");
    }
  }
  if (request && writesMany(f)) {
    const std::size_t expected = f == kWriteMultipleCoils ? (frame.quantity + 7U) / 8U : 2U * frame.quantity;
    if (frame.data.size() != expected) {
      remarks.push_back("le nombre d'octets devrait \xc3\xaatre " + std::to_string(expected) + " pour ce nombre");
    }
  }
  if (!request && (readsBits(f) || readsWords(f)) && frame.data.empty()) {
    remarks.push_back(
        "aucun octet de donn\xc3\xa9"
        "es");
  }
  return remarks;
}

std::vector<std::string> describe(const Frame& frame) {
  std::vector<std::string> lines;
  const std::uint8_t f = frame.function;
  lines.push_back("  esclave : " + std::to_string(frame.slave) +
                  (frame.slave == 0 ? " (diffusion \xc3\xa0 tous)" : ""));
  if (frame.kind == Frame::Kind::Exception) {
    const auto code = static_cast<std::uint8_t>(f | kExceptionBit);
    const std::string name = knownFunction(f) ? functionName(f) : "fonction hors du protocole";
    lines.push_back("  fonction : " + std::to_string(code) + " (" + hex2(code) + "), exception de la fonction " +
                    std::to_string(f) + ", " + name);
    const char* meaning = exceptionMeaning(frame.exceptionCode);
    lines.push_back("  code d'exception : " + std::to_string(frame.exceptionCode) + ", " +
                    (meaning != nullptr ? meaning : "inconnu"));
    return lines;
  }
  lines.push_back("  fonction : " + std::to_string(f) + ", " + functionName(f));
  const bool request = frame.kind == Frame::Kind::Request;
  const char* unit = handlesBits(f) ? "bits" : "mots";
  if (addressAndQuantity(frame) || request) {
    lines.push_back("  adresse : " + wordText(frame.address));
    if (f == kWriteSingleCoil) {
      const char* state = frame.quantity == kCoilOn    ? " : 1, marche"
                          : frame.quantity == kCoilOff ? " : 0, arr\xc3\xaat"
                                                       : "";
      lines.push_back("  valeur : " + hex4(frame.quantity) + state);
    } else if (f == kWriteSingleRegister) {
      lines.push_back("  valeur : " + wordText(frame.quantity));
    } else {
      lines.push_back(std::string("  nombre de ") + unit +
                      (request ? ""
                               : " \xc3\xa9"
                                 "crits") +
                      " : " + std::to_string(frame.quantity));
    }
  }
  if (!addressAndQuantity(frame)) {
    lines.push_back("  nombre d'octets : " + std::to_string(frame.data.size()));
    if (handlesBits(f)) {
      // Each byte's bits, low bit first: in a request the first `quantity`
      // are the values written from the address on; in a reply, the bits
      // read, from the first one asked.
      const std::size_t count = request ? frame.quantity : 8 * frame.data.size();
      for (std::size_t i = 0; i < frame.data.size(); ++i) {
        std::string line = "  octet " + std::to_string(i + 1) + " (" + hex2(frame.data[i]) + "), bits " +
                           std::to_string(8 * i + 1) + " \xc3\xa0 " + std::to_string(8 * i + 8) + " :";
        for (unsigned bit = 0; bit < 8; ++bit) {
          line += 8 * i + bit < count ? ((frame.data[i] >> bit) & 1U) != 0 ? " 1" : " 0" : " -";
        }
        lines.push_back(std::move(line));
      }
    } else {
      for (std::size_t i = 0; i + 1 < frame.data.size(); i += 2) {
        std::string line = "  mot " + std::to_string(i / 2 + 1);
        if (request) line += " (adresse " + std::to_string(frame.address + i / 2) + ")";
        lines.push_back(line + " : " + wordText(wordAt(frame.data, i)));
      }
    }
  }
  for (const std::string& remark : protocolRemarks(frame)) lines.push_back("  attention : " + remark);
  return lines;
}

}  // namespace modbus
