#include "cli/frame_words.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "cli/frame_text.hpp"
#include "modbus/references.hpp"

namespace cli {

using modbus::DataKind;
using modbus::Field;
using modbus::FieldId;
using modbus::FieldKind;
using modbus::Frame;
using modbus::FrameLength;
using modbus::Remark;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "0x00FF", "FF": upper-case digits, without a format to interpret.
std::string hex4(std::uint16_t value) {
  return {'0',
          'x',
          kHexDigits[value >> 12U],
          kHexDigits[(value >> 8U) & 15U],
          kHexDigits[(value >> 4U) & 15U],
          kHexDigits[value & 15U]};
}

std::string hex2(std::uint8_t value) { return {kHexDigits[value >> 4U], kHexDigits[value & 15U]}; }

// "40001", "00020", "465536": five digits where they reach, six beyond.
std::string referenceText(modbus::RegisterTable table, std::uint16_t address) {
  std::string text = std::to_string(modbus::referenceNumber(table, address));
  const std::size_t width = address < 9999 ? 5 : 6;
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Appends the pieces to `out`: a line of a reading is written in place,
// without the strings that joining its pieces would make.
template <typename... Pieces>
void put(std::string& out, const Pieces&... pieces) {
  (out.append(std::string_view(pieces)), ...);
}

// Appends a word in decimal and in hexadecimal: "19 (0x0013)".
void putWord(std::string& out, std::uint16_t value) { put(out, std::to_string(value), " (", hex4(value), ")"); }

std::string range(std::uint32_t low, std::uint32_t high) {
  return "de " + std::to_string(low) + " \xc3\xa0 " + std::to_string(high);
}

// Appends the eight bits of a byte, low bit first: " 1 0 1 1 ...", "-"
// past `count`.
void putBits(std::string& out, std::uint8_t byte, std::size_t count = 8) {
  for (unsigned bit = 0; bit < 8; ++bit) out += bit < count ? ((byte >> bit) & 1U) != 0 ? " 1" : " 0" : " -";
}

const char* subFunctionName(std::uint16_t sub) {
  switch (sub) {
    case 0:
      return "renvoi des donn\xc3\xa9"
             "es de la requ\xc3\xaate";
    case 1:
      return "red\xc3\xa9marrage des communications";
    case 2:
      return "lecture du registre de diagnostic";
    case 3:
      return "changement du caract\xc3\xa8re de fin en ASCII";
    case 4:
      return "passage en \xc3\xa9"
             "coute seule";
    case 10:
      return "remise \xc3\xa0 z\xc3\xa9ro des compteurs et du registre de diagnostic";
    case 11:
      return "compteur des messages du bus";
    case 12:
      return "compteur des erreurs de communication du bus";
    case 13:
      return "compteur des exceptions du bus";
    case 14:
      return "compteur des messages de l'esclave";
    case 15:
      return "compteur des messages sans r\xc3\xa9ponse de l'esclave";
    case 16:
      return "compteur des NAK de l'esclave";
    case 17:
      return "compteur des refus d'esclave occup\xc3\xa9";
    case 18:
      return "compteur des d\xc3\xa9"
             "bordements de caract\xc3\xa8res du bus";
    case 20:
      return "effacement du compteur de d\xc3\xa9"
             "bordements";
    default:
      return "inconnue du protocole";
  }
}

const char* readCodeName(std::uint16_t code) {
  switch (code) {
    case 1:
      return "identification de base, en flux";
    case 2:
      return "identification courante, en flux";
    case 3:
      return "identification \xc3\xa9tendue, en flux";
    case 4:
      return "un objet seul";
    default:
      return "hors du protocole";
  }
}

std::string objectName(std::uint8_t id) {
  static constexpr const char* kNames[] = {"VendorName",  "ProductCode", "MajorMinorRevision", "VendorUrl",
                                           "ProductName", "ModelName",   "UserApplicationName"};
  if (id < std::size(kNames)) return kNames[id];
  return id < 0x80 ? "objet r\xc3\xa9serv\xc3\xa9" : "objet propre \xc3\xa0 l'\xc3\xa9quipement";
}

std::string conformityText(std::uint16_t level) {
  const char* access =
      (level & 0x80U) != 0 ? ", acc\xc3\xa8s en flux et par objet" : ", acc\xc3\xa8s en flux seulement";
  switch (level & 0x7FU) {
    case 1:
      return hex2(static_cast<std::uint8_t>(level)) + ", de base" + access;
    case 2:
      return hex2(static_cast<std::uint8_t>(level)) + ", courant" + access;
    case 3:
      return hex2(static_cast<std::uint8_t>(level)) + ", \xc3\xa9tendu" + access;
    default:
      return hex2(static_cast<std::uint8_t>(level)) + ", hors du protocole";
  }
}

bool handlesBits(std::uint8_t function) {
  return function == modbus::kReadCoils || function == modbus::kReadDiscreteInputs ||
         function == modbus::kWriteSingleCoil || function == modbus::kWriteMultipleCoils;
}

// Frames whose words are register values that --as shows as types.
bool carriesRegisterValues(const Frame& frame) {
  const bool request = frame.kind == Frame::Kind::Request;
  switch (frame.function) {
    case modbus::kReadHoldingRegisters:
    case modbus::kReadInputRegisters:
    case modbus::kReadFifoQueue:
      return !request;
    case modbus::kWriteSingleRegister:
    case modbus::kWriteMultipleRegisters:
      return request;
    case modbus::kReadWriteMultipleRegisters:
      return true;
    default:
      return false;
  }
}

// The field's name on its line.
const char* fieldLabel(const Frame& frame, FieldId id) {
  const bool request = frame.kind == Frame::Kind::Request;
  switch (id) {
    case FieldId::Address:
      return "adresse";
    case FieldId::ReadAddress:
      return "adresse de lecture";
    case FieldId::WriteAddress:
      return "adresse d'\xc3\xa9"
             "criture";
    case FieldId::FifoAddress:
      return "adresse de la file";
    case FieldId::Quantity:
      if (handlesBits(frame.function)) {
        return request ? "nombre de bits"
                       : "nombre de bits \xc3\xa9"
                         "crits";
      }
      return request ? "nombre de mots"
                     : "nombre de mots \xc3\xa9"
                       "crits";
    case FieldId::Value:
      return "valeur";
    case FieldId::ReadQuantity:
      return "nombre de mots \xc3\xa0 lire";
    case FieldId::WriteQuantity:
      return "nombre de mots \xc3\xa0 \xc3\xa9"
             "crire";
    case FieldId::AndMask:
      return "masque ET";
    case FieldId::OrMask:
      return "masque OU";
    case FieldId::SubFunction:
      return "sous-fonction";
    case FieldId::ExceptionStatus:
      return "\xc3\xa9tat des exceptions";
    case FieldId::Status:
      return "\xc3\xa9tat";
    case FieldId::EventCount:
      return "compteur d'\xc3\xa9v\xc3\xa9nements";
    case FieldId::MessageCount:
      return "compteur de messages";
    case FieldId::FifoCount:
      return "nombre de mots de la file";
    case FieldId::MeiType:
      return "type MEI";
    case FieldId::ReadCode:
      return "code de lecture";
    case FieldId::ObjectId:
      return "objet";
    case FieldId::Conformity:
      return "niveau de conformit\xc3\xa9";
    case FieldId::MoreFollows:
      return "suite";
    case FieldId::NextObjectId:
      return "objet suivant";
    case FieldId::ObjectCount:
      return "nombre d'objets";
    case FieldId::ByteCount:
      return "nombre d'octets";
    case FieldId::None:
      break;
  }
  return "champ";
}

// The field's line: its name and its value as a technician reads it.
void fieldLine(std::string& out, const Frame& frame, const modbus::FunctionLayout& function, const Field& field,
               std::uint16_t value) {
  put(out, "  ", fieldLabel(frame, field.id), " : ");
  switch (field.id) {
    case FieldId::Value:
      if (frame.function == modbus::kWriteSingleCoil) {
        put(out, hex4(value),
            (value == modbus::kCoilOn    ? " : 1, marche"
             : value == modbus::kCoilOff ? " : 0, arr\xc3\xaat"
                                         : ""));
        return;
      }
      putWord(out, value);
      return;
    case FieldId::AndMask:
    case FieldId::OrMask:
      put(out, hex4(value));
      return;
    case FieldId::SubFunction:
      put(out, std::to_string(value), ", ", subFunctionName(value));
      return;
    case FieldId::ExceptionStatus:
      put(out, hex2(static_cast<std::uint8_t>(value)), ", bits 1 \xc3\xa0 8 :");
      putBits(out, static_cast<std::uint8_t>(value));
      return;
    case FieldId::Status:
      put(out, hex4(value), (value == 0xFFFF ? ", occup\xc3\xa9" : value == 0 ? ", libre" : ""));
      return;
    case FieldId::MeiType:
      put(out, std::to_string(value), ", identification de l'\xc3\xa9quipement");
      return;
    case FieldId::ReadCode:
      put(out, std::to_string(value), ", ", readCodeName(value));
      return;
    case FieldId::ObjectId:
    case FieldId::NextObjectId:
      put(out, std::to_string(value), ", ", objectName(static_cast<std::uint8_t>(value)));
      return;
    case FieldId::Conformity:
      put(out, conformityText(value));
      return;
    case FieldId::MoreFollows:
      put(out, hex2(static_cast<std::uint8_t>(value)),
          (value == 0xFF ? ", d'autres objets suivent"
           : value == 0  ? ", aucune"
                         : ", hors du protocole"));
      return;
    default:
      break;
  }
  if (modbus::isAddressField(field.id)) {
    putWord(out, value);
    if (function.table != modbus::RegisterTable::NoTable) {
      put(out,
          ", r\xc3\xa9"
          "f\xc3\xa9rence ",
          referenceText(function.table, value));
    }
    return;
  }
  put(out, std::to_string(value));
  return;
}

// The words of a request or a reply, each on its line; a request names
// the address each goes to.
void wordLines(const Frame& frame, std::span<const std::uint16_t> words, const WordViews& views, std::string& out) {
  const bool request = frame.kind == Frame::Kind::Request;
  const std::optional<std::uint16_t> first =
      request ? fieldValue(frame, frame.function == modbus::kReadWriteMultipleRegisters ? FieldId::WriteAddress
                                                                                        : FieldId::Address)
              : std::nullopt;
  for (std::size_t i = 0; i < words.size(); ++i) {
    put(out, "  mot ", std::to_string(i + 1));
    if (first) put(out, " (adresse ", std::to_string(*first + i), ")");
    put(out, " : ");
    putWord(out, words[i]);
    out += '\n';
  }
  if (!carriesRegisterValues(frame)) return;
  for (const modbus::ValueFormat& format : views.formats) {
    put(out, "  ", formatName(format), " : ", typedValues(words, format), "\n");
  }
}

void bitLines(const Frame& frame, std::string& out) {
  // In a request the first `quantity` bits are the values written from
  // the address on; in a reply, the bits read, from the first one asked.
  const bool request = frame.kind == Frame::Kind::Request;
  const std::size_t count = request ? fieldValue(frame, FieldId::Quantity).value_or(0) : 8 * frame.data.size();
  for (std::size_t i = 0; i < frame.data.size(); ++i) {
    put(out, "  octet ", std::to_string(i + 1), " (", hex2(frame.data[i]), "), bits ", std::to_string(8 * i + 1),
        " \xc3\xa0 ", std::to_string(8 * i + 8), " :");
    putBits(out, frame.data[i], count > 8 * i ? count - 8 * i : 0);
    out += '\n';
  }
}

std::string quoted(std::span<const std::uint8_t> bytes) {
  return "\xc2\xab " +
         safeForMessage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 256) + " \xc2\xbb";
}

void dataLines(const Frame& frame, const modbus::PduLayout& layout, const WordViews& views, std::string& out) {
  const bool ofWords = layout.data == DataKind::Words || layout.data == DataKind::DiagnosticData;
  const std::vector<std::uint16_t> words = ofWords ? modbus::dataWords(frame.data) : std::vector<std::uint16_t>();
  switch (layout.data) {
    case DataKind::Empty:
      break;
    case DataKind::Bits:
      bitLines(frame, out);
      break;
    case DataKind::Words:
      wordLines(frame, words, views, out);
      break;
    case DataKind::Bytes:
      if (frame.function == 17) {
        // The run indicator is the last byte; a reply without data has none.
        const std::size_t idBytes = frame.data.empty() ? 0 : frame.data.size() - 1;
        put(out, "  identifiant de l'esclave : ", bytesText(std::span<const std::uint8_t>(frame.data).first(idBytes)),
            "\n");
        if (!frame.data.empty()) {
          const std::uint8_t run = frame.data.back();
          put(out, "  indicateur de marche : ", hex2(run),
              (run == 0xFF ? ", en marche"
               : run == 0  ? ", \xc3\xa0 l'arr\xc3\xaat"
                           : ", hors du protocole"),
              "\n");
        }
      } else {
        put(out, "  \xc3\xa9v\xc3\xa9nements (", std::to_string(frame.data.size()), ") : ", bytesText(frame.data),
            "\n");
      }
      break;
    case DataKind::DiagnosticData:
      if (fieldValue(frame, FieldId::SubFunction).value_or(0) == modbus::kReturnQueryData) {
        put(out,
            "  donn\xc3\xa9"
            "es (",
            byteCount(frame.data.size()), ") : ", bytesText(frame.data), "\n");
      } else {
        for (const std::uint16_t word : words) {
          put(out,
              "  donn\xc3\xa9"
              "e : ",
              hex4(word), "\n");
        }
      }
      break;
    case DataKind::FileReadRequests:
    case DataKind::FileReadReplies:
    case DataKind::FileRecords: {
      std::size_t number = 0;
      const char* what = frame.kind == Frame::Kind::Request ? "sous-requ\xc3\xaate " : "sous-r\xc3\xa9ponse ";
      for (const modbus::FileRecord& record : modbus::fileRecords(frame)) {
        std::string line =
            "  " + std::string(what) + std::to_string(++number) + " : type " + std::to_string(record.referenceType);
        if (layout.data != DataKind::FileReadReplies) {
          line += ", fichier " + std::to_string(record.file) + ", enregistrement " + std::to_string(record.record) +
                  ", " + std::to_string(record.length) + " mots";
        }
        if (layout.data != DataKind::FileReadRequests) {
          line += " :";
          for (const std::uint16_t word : modbus::dataWords(record.words)) put(line, " ", hex4(word));
        }
        put(out, line, "\n");
      }
      break;
    }
    case DataKind::Objects:
      for (const modbus::DeviceObject& object : modbus::deviceObjects(frame)) {
        put(out, "  objet ", std::to_string(object.id), ", ", objectName(object.id), " : ", quoted(object.value), "\n");
      }
      break;
  }
}

std::string fieldPhrase(FieldId id) {
  switch (id) {
    case FieldId::Quantity:
    case FieldId::ReadQuantity:
    case FieldId::WriteQuantity:
    case FieldId::FifoCount:
      return "le nombre";
    case FieldId::ByteCount:
      return "le nombre d'octets";
    case FieldId::ReadCode:
      return "le code de lecture";
    default:
      return "la valeur";
  }
}

// The length a reading of `pdu` would take, in bytes of the whole frame:
// where the bytes stop short of telling it, as if zeros followed, which
// gives the length itself for a layout of fixed fields and the least one
// where a count was missing.
std::string lengthPhrase(std::span<const std::uint8_t> pdu, bool request, std::size_t extra) {
  std::vector<std::uint8_t> padded(pdu.begin(), pdu.end());
  for (;;) {
    const modbus::FrameLengths lengths = modbus::pduLengths(padded);
    const FrameLength& length = request ? lengths.request : lengths.reply;
    if (length.status == FrameLength::Status::NeedMore) {
      padded.resize(length.bytes);
      continue;
    }
    const modbus::FunctionLayout* function = modbus::findFunction(pdu[0]);
    const modbus::PduLayout& layout = request ? function->request : function->reply;
    const bool counted = std::any_of(layout.fieldList().begin(), layout.fieldList().end(), [](const Field& field) {
      return field.kind == FieldKind::ByteCount || field.kind == FieldKind::WordByteCount;
    });
    const std::string bytes = byteCount(length.bytes + extra);
    switch (length.status) {
      case FrameLength::Status::Complete:
        return (padded.size() > pdu.size() && counted ? "au moins " : "") + bytes;
      case FrameLength::Status::Open:
        return bytes + " ou plus";
      default:
        return "aucune longueur";
    }
  }
}

// "1 à 8, 11, 12, 15 à 17, 20 à 24 et 43": the codes of the table.
std::string knownCodes() {
  std::vector<std::string> runs;
  const auto functions = modbus::functionLayouts();
  for (std::size_t i = 0; i < functions.size();) {
    std::size_t j = i;
    while (j + 1 < functions.size() && functions[j + 1].code == functions[j].code + 1) ++j;
    std::string run = std::to_string(functions[i].code);
    if (j > i + 1) {
      run += " \xc3\xa0 " + std::to_string(functions[j].code);
    } else if (j == i + 1) {
      runs.push_back(run);
      run = std::to_string(functions[j].code);
    }
    runs.push_back(run);
    i = j + 1;
  }
  std::string text;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == runs.size() ? " et " : ", ") + runs[i];
  }
  return text;
}

// The bytes a layout's byte count counts besides the data: the fields
// after it (24's FIFO count).
std::uint32_t countedFieldBytes(const modbus::PduLayout& layout) {
  std::uint32_t bytes = 0;
  bool afterCount = false;
  for (const Field& field : layout.fieldList()) {
    if (afterCount) bytes += field.kind == FieldKind::Byte || field.kind == FieldKind::ByteCount ? 1 : 2;
    afterCount = afterCount || field.kind == FieldKind::ByteCount || field.kind == FieldKind::WordByteCount;
  }
  return bytes;
}

}  // namespace

const char* functionName(std::uint8_t function) {
  switch (function) {
    case 1:
      return "lecture de bits de sortie";
    case 2:
      return "lecture de bits d'entr\xc3\xa9"
             "e";
    case 3:
      return "lecture de mots";
    case 4:
      return "lecture de mots d'entr\xc3\xa9"
             "e";
    case 5:
      return "\xc3\xa9"
             "criture d'un bit";
    case 6:
      return "\xc3\xa9"
             "criture d'un mot";
    case 7:
      return "lecture de l'\xc3\xa9tat des exceptions";
    case 8:
      return "diagnostic";
    case 11:
      return "lecture du compteur d'\xc3\xa9v\xc3\xa9nements";
    case 12:
      return "lecture du journal d'\xc3\xa9v\xc3\xa9nements";
    case 15:
      return "\xc3\xa9"
             "criture de bits";
    case 16:
      return "\xc3\xa9"
             "criture de mots";
    case 17:
      return "identifiant de l'esclave";
    case 20:
      return "lecture d'enregistrements de fichier";
    case 21:
      return "\xc3\xa9"
             "criture d'enregistrements de fichier";
    case 22:
      return "\xc3\xa9"
             "criture de mot sous masque";
    case 23:
      return "lecture et \xc3\xa9"
             "criture de mots";
    case 24:
      return "lecture d'une file de mots";
    case 43:
      return "identification de l'\xc3\xa9quipement";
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

const char* tableName(modbus::RegisterTable table) {
  switch (table) {
    case modbus::RegisterTable::Coils:
      return "un bit de sortie (0x)";
    case modbus::RegisterTable::DiscreteInputs:
      return "un bit d'entr\xc3\xa9"
             "e (1x)";
    case modbus::RegisterTable::InputRegisters:
      return "un mot d'entr\xc3\xa9"
             "e (3x)";
    case modbus::RegisterTable::HoldingRegisters:
      return "un mot de sortie (4x)";
    case modbus::RegisterTable::NoTable:
      break;
  }
  return "aucune table";
}

std::uint8_t readerOf(modbus::RegisterTable table) {
  switch (table) {
    case modbus::RegisterTable::Coils:
      return modbus::kReadCoils;
    case modbus::RegisterTable::DiscreteInputs:
      return modbus::kReadDiscreteInputs;
    case modbus::RegisterTable::InputRegisters:
      return modbus::kReadInputRegisters;
    case modbus::RegisterTable::HoldingRegisters:
      return modbus::kReadHoldingRegisters;
    case modbus::RegisterTable::NoTable:
      break;
  }
  return 0;
}

std::vector<std::string> describe(const Frame& frame, const WordViews& views) {
  std::string text;
  describeInto(text, frame, views);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

void describeInto(std::string& out, const Frame& frame, const WordViews& views) {
  const std::uint8_t f = frame.function;
  put(out, "  esclave : ", std::to_string(frame.slave),
      (frame.slave == modbus::kBroadcast            ? " (diffusion \xc3\xa0 tous)"
       : frame.slave >= modbus::kFirstReservedSlave ? " (adresse r\xc3\xa9serv\xc3\xa9"
                                                      "e)"
                                                    : ""),
      "\n");
  const modbus::FunctionLayout* function = modbus::findFunction(f);
  if (frame.kind == Frame::Kind::Exception) {
    const auto code = static_cast<std::uint8_t>(f | modbus::kExceptionBit);
    const std::string name = function != nullptr ? functionName(f) : "fonction hors du protocole";
    put(out, "  fonction : ", std::to_string(code), " (", hex2(code), "), exception de la fonction ", std::to_string(f),
        ", ", name, "\n");
    const char* meaning = exceptionMeaning(frame.exceptionCode);
    put(out, "  code d'exception : ", std::to_string(frame.exceptionCode), ", ",
        (meaning != nullptr ? meaning : "inconnu"), "\n");
  } else if (function != nullptr) {
    put(out, "  fonction : ", std::to_string(f), ", ", functionName(f), "\n");
    const modbus::PduLayout& layout = *modbus::layoutOf(frame);
    // The fields as the bytes hold them, byte counts included.
    const std::array<std::uint16_t, modbus::kMaxLayoutFields> values = modbus::fieldsAsSent(frame);
    for (std::size_t i = 0; i < layout.fieldCount; ++i) {
      const Field& field = layout.fields[i];
      const std::uint16_t value = values[i];
      fieldLine(out, frame, *function, field, value);
      out += '\n';
      if (field.id == FieldId::Value && carriesRegisterValues(frame)) {
        for (const modbus::ValueFormat& format : views.formats) {
          put(out, "  ", formatName(format), " : ", typedValues(std::span(&value, 1), format), "\n");
        }
      }
    }
    dataLines(frame, layout, views, out);
  }
  for (const Remark& remark : modbus::protocolRemarks(frame))
    put(out, "  attention : ", remarkText(frame, remark), "\n");
}

std::string remarkText(const Frame& frame, const Remark& remark) {
  const std::string function = std::to_string(frame.function);
  switch (remark.code) {
    case Remark::Code::OutOfRange:
      return fieldPhrase(remark.field) + " va " + range(remark.low, remark.high) + " pour la fonction " + function +
             " (ici " + std::to_string(remark.value) + ")";
    case Remark::Code::CountDisagrees: {
      // The remark counts the data; the byte count shown counts the fields after it too.
      const modbus::PduLayout* layout = modbus::layoutOf(frame);
      const std::uint32_t fields = layout != nullptr ? countedFieldBytes(*layout) : 0;
      return "le nombre d'octets devrait \xc3\xaatre " + std::to_string(remark.high + fields) +
             " pour ce nombre (ici " + std::to_string(remark.value + fields) + ")";
    }
    case Remark::Code::PastLastAddress:
      return "l'adresse plus le nombre d\xc3\xa9passe la derni\xc3\xa8re adresse, 65535";
    case Remark::Code::CoilValue:
      return "la valeur de la fonction 5 est 0xFF00 (1) ou 0x0000 (0)";
    case Remark::Code::UnknownException:
      return "code d'exception inconnu du protocole";
    case Remark::Code::BroadcastNoReply:
      return "diffusion \xc3\xa0 tous les esclaves : aucune r\xc3\xa9ponse ne suit";
    case Remark::Code::BroadcastRead:
      return "diffusion d'une fonction qui lit : aucun esclave ne r\xc3\xa9pond, la lecture est perdue";
    case Remark::Code::ReplyFromBroadcast:
      return "aucun esclave ne r\xc3\xa9pond sous l'adresse 0, celle de la diffusion";
    case Remark::Code::ReservedSlave:
      return "l'adresse d'esclave " + std::to_string(remark.value) +
             " est r\xc3\xa9serv\xc3\xa9"
             "e (248 \xc3\xa0 255)";
    case Remark::Code::ReferenceType:
      return "sous-requ\xc3\xaate " + std::to_string(remark.low) +
             " : type de r\xc3\xa9"
             "f\xc3\xa9rence " +
             std::to_string(remark.value) + ", le protocole veut 6";
    case Remark::Code::RecordNumber:
      return "sous-requ\xc3\xaate " + std::to_string(remark.low) + " : enregistrement " + std::to_string(remark.value) +
             ", au-del\xc3\xa0 de 9999";
    case Remark::Code::SubFunctionUnknown:
      return "sous-fonction " + std::to_string(remark.value) + " inconnue du protocole";
  }
  return {};
}

std::string unreadableReason(std::span<const std::uint8_t> body, std::size_t extra) {
  const modbus::Unreadable why = modbus::unreadable(body);
  const std::string size = byteCount(body.size() + extra);
  const std::string function = std::to_string(why.function);
  switch (why.reason) {
    case modbus::Unreadable::Reason::TooShort:
      return "trop courte : " + size;
    case modbus::Unreadable::Reason::UnknownFunction:
      return "fonction " + function + " (" + hex2(why.function) + ") inconnue ici : seules " + knownCodes() +
             " se lisent";
    case modbus::Unreadable::Reason::OtherMeiType:
      return "fonction 43 de type MEI " + std::to_string(why.found) +
             " : seul le type 14 (identification de l'\xc3\xa9quipement) se lit";
    case modbus::Unreadable::Reason::ExceptionLength:
      return "une r\xc3\xa9ponse d'exception a " + std::to_string(3 + extra) + " octets, pas " + size;
    case modbus::Unreadable::Reason::Length:
      break;
  }
  const FrameLength& request = why.lengths.request;
  const FrameLength& reply = why.lengths.reply;
  const std::size_t pdu = body.size() - 1;
  // The right length but data out of shape: an odd number of bytes of
  // words, sub-requests or objects that do not fill the data.
  const auto fits = [pdu](const FrameLength& length) {
    return length.status == FrameLength::Status::Complete && length.bytes == pdu;
  };
  if (fits(request) || fits(reply)) {
    return std::string("la ") + (fits(request) ? "requ\xc3\xaate" : "r\xc3\xa9ponse") + " de la fonction " + function +
           " a bien " + size +
           ", mais ses donn\xc3\xa9"
           "es ne suivent pas sa forme (mots entiers, sous-requ\xc3\xaates, objets)";
  }
  const std::span<const std::uint8_t> pduBytes = body.subspan(1);
  return "une requ\xc3\xaate de la fonction " + function + " a " + lengthPhrase(pduBytes, true, 1 + extra) +
         ", une r\xc3\xa9ponse " + lengthPhrase(pduBytes, false, 1 + extra) + " ; ici " + size;
}

std::string formatName(const modbus::ValueFormat& format) {
  static constexpr const char* kTypes[] = {"int16",   "uint16", "hex",    "int32",   "uint32",
                                           "float32", "int64",  "uint64", "float64", "text"};
  std::string name = kTypes[static_cast<std::size_t>(format.type)];
  if (format.type == modbus::ValueType::Text) return format.order == modbus::WordOrder::Badc ? name + ":BA" : name;
  if (modbus::wordsPerValue(format.type) == 1) return name;
  static constexpr const char* kOrders[] = {"ABCD", "CDAB", "BADC", "DCBA"};
  return name + ":" + kOrders[static_cast<std::size_t>(format.order)];
}

namespace {

template <typename Float>
std::string floatText(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+infini" : "-infini";
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string valueText(std::uint64_t bits, modbus::ValueType type) {
  using modbus::ValueType;
  switch (type) {
    case ValueType::Int16:
      return std::to_string(static_cast<std::int16_t>(bits));
    case ValueType::Hex:
      return hex4(static_cast<std::uint16_t>(bits));
    case ValueType::Int32:
      return std::to_string(static_cast<std::int32_t>(bits));
    case ValueType::Float32: {
      float value = 0;
      const auto word = static_cast<std::uint32_t>(bits);
      std::memcpy(&value, &word, sizeof value);
      return floatText(value);
    }
    case ValueType::Int64:
      return std::to_string(static_cast<std::int64_t>(bits));
    case ValueType::Float64: {
      double value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return floatText(value);
    }
    default:
      return std::to_string(bits);
  }
}

}  // namespace

std::string typedValues(std::span<const std::uint16_t> words, const modbus::ValueFormat& format) {
  std::string text;
  if (format.type == modbus::ValueType::Text) {
    std::string characters;
    for (const std::uint16_t word : words) {
      const auto high = static_cast<char>(word >> 8U);
      const auto low = static_cast<char>(word & 0xFFU);
      characters += format.order == modbus::WordOrder::Badc ? std::string{low, high} : std::string{high, low};
    }
    return "\xc2\xab " + safeForMessage(characters, 256) + " \xc2\xbb";
  }
  const std::size_t size = modbus::wordsPerValue(format.type);
  std::size_t i = 0;
  for (; i + size <= words.size(); i += size) {
    text += (i == 0 ? "" : ", ") + valueText(modbus::valueBits(words.subspan(i, size), format.order), format.type);
  }
  if (i < words.size()) {
    text += i == 0 ? "" : " ; ";
    text += words.size() - i == 1
                ? "mot " + std::to_string(i + 1) + " restant :"
                : "mots " + std::to_string(i + 1) + " \xc3\xa0 " + std::to_string(words.size()) + " restants :";
    for (; i < words.size(); ++i) put(text, " ", hex4(words[i]));
  }
  return text;
}

}  // namespace cli
