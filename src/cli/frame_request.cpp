#include "cli/frame_request.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "cli/answers.hpp"
#include "cli/frame_text.hpp"
#include "cli/frame_words.hpp"
#include "modbus/references.hpp"

namespace cli {

using modbus::DataKind;
using modbus::Field;
using modbus::FieldId;
using modbus::FieldKind;
using modbus::Frame;

namespace {

// The operand's name in the usage and in messages.
const char* operandName(FieldId id) {
  switch (id) {
    case FieldId::Address:
      return "ADRESSE";
    case FieldId::Quantity:
    case FieldId::ReadQuantity:
      return "NOMBRE";
    case FieldId::ReadAddress:
      return "ADRESSE-LECTURE";
    case FieldId::WriteAddress:
      return "ADRESSE-\xc3\x89"
             "CRITURE";
    case FieldId::AndMask:
      return "MASQUE-ET";
    case FieldId::OrMask:
      return "MASQUE-OU";
    case FieldId::SubFunction:
      return "SOUS-FONCTION";
    case FieldId::FifoAddress:
      return "ADRESSE";
    case FieldId::MeiType:
      return "14";
    case FieldId::ReadCode:
      return "CODE-LECTURE";
    case FieldId::ObjectId:
      return "OBJET";
    default:
      return "VALEUR";
  }
}

struct Parsed {
  std::uint32_t value = 0;
  std::string fault;
};

Parsed parseArgument(std::string_view text, const std::string& name, std::uint32_t max) {
  const ParsedNumber number = parseNumber(text, max);
  const std::string where = "--frame, " + name + " " + inQuotes(text);
  const std::string limits = "de 0 \xc3\xa0 " + std::to_string(max);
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

// An address operand: a number, or with --ref a reference of the
// function's table.
Parsed parseAddress(std::string_view text, const std::string& name, const modbus::FunctionLayout& function,
                    bool references) {
  if (!references) return parseArgument(text, name, 65535);
  const std::string where = "--frame --ref, " + name + " " + inQuotes(text);
  if (function.table == modbus::RegisterTable::NoTable) {
    return {0, where + " : la fonction " + std::to_string(function.code) + " n'a pas de table de registres"};
  }
  const std::optional<modbus::Reference> reference = modbus::parseReference(text);
  if (!reference) {
    return {0, where +
                   " n'est pas une r\xc3\xa9"
                   "f\xc3\xa9rence (5 chiffres, 00001 \xc3\xa0 49999, ou 6 chiffres, 000001 \xc3\xa0 465536)"};
  }
  if (reference->table != function.table) {
    return {0, where + " est " + tableName(reference->table) + ", que lit la fonction " +
                   std::to_string(readerOf(reference->table)) + " ; la fonction " + std::to_string(function.code) +
                   " vise " + tableName(function.table)};
  }
  return {reference->address, {}};
}

template <typename Number>
std::optional<Number> fromChars(std::string_view text) {
  Number value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::uint16_t pairWord(char high, char low) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(high) << 8U | static_cast<unsigned char>(low));
}

// The words of each value of `values`: plain words, or typed values.
struct Values {
  std::vector<std::uint16_t> words;
  std::string fault;
};
Values wordValues(std::span<const std::string> values, const std::optional<modbus::ValueFormat>& format) {
  Values result;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string name = "VALEUR " + std::to_string(i + 1);
    if (!format) {
      const Parsed value = parseArgument(values[i], name, 65535);
      if (!value.fault.empty()) return {{}, value.fault};
      result.words.push_back(static_cast<std::uint16_t>(value.value));
      continue;
    }
    const std::optional<std::vector<std::uint16_t>> words = typedWords(values[i], *format);
    if (!words) {
      return {{}, "--frame, " + name + " " + inQuotes(values[i]) + " n'est pas une valeur " + formatName(*format)};
    }
    result.words.insert(result.words.end(), words->begin(), words->end());
  }
  return result;
}

std::vector<std::uint8_t> wordBytes(std::span<const std::uint16_t> words) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint16_t word : words) {
    bytes.push_back(static_cast<std::uint8_t>(word >> 8U));
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFFU));
  }
  return bytes;
}

void appendWord(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word >> 8U));
  bytes.push_back(static_cast<std::uint8_t>(word & 0xFFU));
}

// The usage of a function's request: "ESCLAVE 22 ADRESSE MASQUE-ET MASQUE-OU".
std::string usageOf(const modbus::FunctionLayout& function) {
  std::string usage = "ESCLAVE " + std::to_string(function.code);
  for (const Field& field : function.request.fieldList()) {
    if (field.kind == FieldKind::ByteCount || field.id == function.request.countedBy) continue;
    usage += std::string(" ") + operandName(field.id);
  }
  switch (function.request.data) {
    case DataKind::Bits:
      return usage + " BIT...";
    case DataKind::Words:
      return usage + " VALEUR...";
    case DataKind::DiagnosticData:
      return usage +
             " DONN\xc3\x89"
             "E...";
    case DataKind::FileReadRequests:
      return usage + " FICHIER ENREGISTREMENT LONGUEUR...";
    case DataKind::FileRecords:
      return usage + " FICHIER ENREGISTREMENT VALEUR... [/ ...]";
    default:
      return usage;
  }
}

// 20's sub-requests, three numbers each, and 21's, separated by "/".
std::string fileData(const Frame& frame, std::span<const std::string> rest, DataKind kind,
                     std::vector<std::uint8_t>& data) {
  const std::string usage =
      kind == DataKind::FileReadRequests ? "FICHIER ENREGISTREMENT LONGUEUR" : "FICHIER ENREGISTREMENT VALEUR...";
  std::size_t at = 0;
  std::size_t number = 0;
  while (at < rest.size() || number == 0) {
    ++number;
    std::size_t end = at;
    if (kind == DataKind::FileReadRequests) {
      end = at + 3;
    } else {
      while (end < rest.size() && rest[end] != "/") ++end;
    }
    if (end > rest.size() || end - at < 3) {
      return "--frame, fonction " + std::to_string(frame.function) + " : chaque sous-requ\xc3\xaate attend " + usage +
             " (sous-requ\xc3\xaate " + std::to_string(number) + ")";
    }
    // Piece by piece: GCC 12 misreads `" " + std::to_string(...)` as an
    // overlapping copy (a false -Wrestrict warning).
    std::string which(1, ' ');
    which += std::to_string(number);
    const Parsed file = parseArgument(rest[at], "FICHIER" + which, 65535);
    if (!file.fault.empty()) return file.fault;
    const Parsed record = parseArgument(rest[at + 1], "ENREGISTREMENT" + which, 65535);
    if (!record.fault.empty()) return record.fault;
    data.push_back(modbus::kFileReferenceType);
    appendWord(data, static_cast<std::uint16_t>(file.value));
    appendWord(data, static_cast<std::uint16_t>(record.value));
    if (kind == DataKind::FileReadRequests) {
      const Parsed length = parseArgument(rest[at + 2], "LONGUEUR" + which, 65535);
      if (!length.fault.empty()) return length.fault;
      appendWord(data, static_cast<std::uint16_t>(length.value));
    } else {
      const Values values = wordValues(rest.subspan(at + 2, end - at - 2), std::nullopt);
      if (!values.fault.empty()) return values.fault;
      appendWord(data, static_cast<std::uint16_t>(values.words.size()));
      const std::vector<std::uint8_t> bytes = wordBytes(values.words);
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    at = end + (kind == DataKind::FileRecords && end < rest.size() ? 1 : 0);
  }
  return {};
}

}  // namespace

std::optional<modbus::ValueFormat> parseFormat(std::string_view text) {
  using modbus::ValueType;
  using modbus::WordOrder;
  static constexpr std::pair<const char*, ValueType> kTypes[] = {
      {"int16", ValueType::Int16}, {"uint16", ValueType::Uint16}, {"hex", ValueType::Hex},
      {"int32", ValueType::Int32}, {"uint32", ValueType::Uint32}, {"float32", ValueType::Float32},
      {"int64", ValueType::Int64}, {"uint64", ValueType::Uint64}, {"float64", ValueType::Float64},
      {"text", ValueType::Text}};
  const std::size_t colon = text.find(':');
  const std::string_view type = text.substr(0, colon);
  const std::string_view order = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  modbus::ValueFormat format;
  bool found = false;
  for (const auto& [name, value] : kTypes) {
    if (type == name) {
      format.type = value;
      found = true;
    }
  }
  if (!found || colon + 1 == text.size()) return std::nullopt;
  if (colon == std::string_view::npos) return format;
  if (format.type == ValueType::Text) {
    if (order != "AB" && order != "BA") return std::nullopt;
    format.order = order == "BA" ? WordOrder::Badc : WordOrder::Abcd;
    return format;
  }
  if (modbus::wordsPerValue(format.type) == 1) return std::nullopt;
  static constexpr std::pair<const char*, WordOrder> kOrders[] = {
      {"ABCD", WordOrder::Abcd}, {"CDAB", WordOrder::Cdab}, {"BADC", WordOrder::Badc}, {"DCBA", WordOrder::Dcba}};
  for (const auto& [name, value] : kOrders) {
    if (order == name) {
      format.order = value;
      return format;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint16_t>> typedWords(std::string_view text, const modbus::ValueFormat& format) {
  using modbus::ValueType;
  const std::size_t count = modbus::wordsPerValue(format.type);
  std::uint64_t bits = 0;
  switch (format.type) {
    case ValueType::Int16: {
      const auto value = fromChars<std::int16_t>(text);
      if (!value) return std::nullopt;
      bits = static_cast<std::uint16_t>(*value);
      break;
    }
    case ValueType::Uint16: {
      const ParsedNumber value = parseNumber(text, 65535);
      if (value.status != ParsedNumber::Status::Ok) return std::nullopt;
      bits = value.value;
      break;
    }
    case ValueType::Hex: {
      if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
      std::uint16_t value = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
      if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
      bits = value;
      break;
    }
    case ValueType::Int32: {
      const auto value = fromChars<std::int32_t>(text);
      if (!value) return std::nullopt;
      bits = static_cast<std::uint32_t>(*value);
      break;
    }
    case ValueType::Uint32: {
      const auto value = fromChars<std::uint32_t>(text);
      if (!value) return std::nullopt;
      bits = *value;
      break;
    }
    case ValueType::Int64: {
      const auto value = fromChars<std::int64_t>(text);
      if (!value) return std::nullopt;
      bits = static_cast<std::uint64_t>(*value);
      break;
    }
    case ValueType::Uint64: {
      const auto value = fromChars<std::uint64_t>(text);
      if (!value) return std::nullopt;
      bits = *value;
      break;
    }
    case ValueType::Float32: {
      const auto value = fromChars<float>(text);
      if (!value) return std::nullopt;
      std::uint32_t word = 0;
      std::memcpy(&word, &*value, sizeof word);
      bits = word;
      break;
    }
    case ValueType::Float64: {
      const auto value = fromChars<double>(text);
      if (!value) return std::nullopt;
      std::memcpy(&bits, &*value, sizeof bits);
      break;
    }
    case ValueType::Text: {
      // Two characters a word, the first in the high byte (BA: the low);
      // an odd last one with a zero byte.
      std::vector<std::uint16_t> words;
      for (std::size_t i = 0; i < text.size(); i += 2) {
        const char first = text[i];
        const char second = i + 1 < text.size() ? text[i + 1] : '\0';
        words.push_back(format.order == modbus::WordOrder::Badc ? pairWord(second, first) : pairWord(first, second));
      }
      if (words.empty()) return std::nullopt;
      return words;
    }
  }
  return modbus::valueWords(bits, count, format.order);
}

BuiltRequest buildRequest(std::span<const std::string> operands, const RequestOptions& options) {
  if (operands.size() < 2) {
    return {{},
            "--frame attend ESCLAVE FONCTION, puis les champs de la requ\xc3\xaate dans leur ordre (" +
                given(operands.size()) + ")"};
  }
  const Parsed slave = parseArgument(operands[0], "ESCLAVE", 255);
  if (!slave.fault.empty()) return {{}, slave.fault};
  const Parsed code = parseArgument(operands[1], "FONCTION", 255);
  if (!code.fault.empty()) return {{}, code.fault};
  Frame frame;
  frame.kind = Frame::Kind::Request;
  frame.slave = static_cast<std::uint8_t>(slave.value);
  frame.function = static_cast<std::uint8_t>(code.value);
  const std::string functionText = "fonction " + std::to_string(frame.function);
  const modbus::FunctionLayout* function = modbus::findFunction(frame.function);
  std::span<const std::string> rest = operands.subspan(2);

  if (function == nullptr ||
      (options.format && frame.function != modbus::kWriteSingleRegister && function->request.data != DataKind::Words)) {
    if (function != nullptr) {
      return {{},
              "--frame --as : la fonction " + std::to_string(frame.function) +
                  " n'\xc3\xa9"
                  "crit pas de mots (6, 16, 23)"};
    }
    // A function the table does not hold: two words, as the frame of six
    // fields has always been built; a technician sends it to see the
    // slave's exception reply.
    if (rest.size() != 2) {
      return {{},
              "--frame, " + functionText + " : attend 4 arguments, ESCLAVE FONCTION ADRESSE VALEUR (" +
                  given(operands.size()) + ")"};
    }
    for (std::size_t i = 0; i < 2; ++i) {
      const Parsed value = parseArgument(rest[i], i == 0 ? "ADRESSE" : "VALEUR", 65535);
      if (!value.fault.empty()) return {{}, value.fault};
      frame.fields.push_back(static_cast<std::uint16_t>(value.value));
    }
    return {frame, {}};
  }

  const modbus::PduLayout& layout = function->request;
  const bool hasValues = layout.data != DataKind::Empty;
  std::size_t countedIndex = 0;
  for (const Field& field : layout.fieldList()) {
    if (field.kind == FieldKind::ByteCount) continue;
    if (field.id == layout.countedBy) {
      countedIndex = frame.fields.size();
      frame.fields.push_back(0);
      continue;
    }
    if (rest.empty()) {
      return {{}, "--frame, " + functionText + " : attend " + usageOf(*function) + " (" + given(operands.size()) + ")"};
    }
    const std::string name = operandName(field.id);
    const std::uint32_t max = field.kind == FieldKind::Byte ? 255 : 65535;
    Parsed value;
    if (modbus::isAddressField(field.id)) {
      value = parseAddress(rest.front(), name, *function, options.references);
    } else if (field.id == FieldId::Value && options.format) {
      if (modbus::wordsPerValue(options.format->type) != 1) {
        return {{},
                "--frame --as " + formatName(*options.format) +
                    " : la fonction 6 \xc3\xa9"
                    "crit un seul mot ; un type de " +
                    std::to_string(16 * modbus::wordsPerValue(options.format->type)) + " bits n'y tient pas"};
      }
      const std::optional<std::vector<std::uint16_t>> words = typedWords(rest.front(), *options.format);
      if (!words || words->size() != 1) {
        return {{},
                "--frame, VALEUR " + inQuotes(rest.front()) + " n'est pas une valeur " + formatName(*options.format)};
      }
      value.value = words->front();
    } else {
      value = parseArgument(rest.front(), name, max);
    }
    if (!value.fault.empty()) return {{}, value.fault};
    frame.fields.push_back(static_cast<std::uint16_t>(value.value));
    rest = rest.subspan(1);
  }
  if (!hasValues && !rest.empty()) {
    return {{}, "--frame, " + functionText + " : attend " + usageOf(*function) + " (" + given(operands.size()) + ")"};
  }
  // The most values the counting field allows.
  std::uint16_t most = 0;
  for (const Field& field : layout.fieldList()) {
    if (field.id == layout.countedBy) most = field.max;
  }
  switch (layout.data) {
    case DataKind::Bits: {
      if (rest.size() > most) {
        return {{},
                "--frame, " + functionText + " : de 1 \xc3\xa0 " + std::to_string(most) + " bits (" +
                    given(rest.size()) + ")"};
      }
      frame.data.assign((rest.size() + 7) / 8, 0);
      for (std::size_t i = 0; i < rest.size(); ++i) {
        const Parsed bit = parseArgument(rest[i], "BIT " + std::to_string(i + 1), 1);
        if (!bit.fault.empty()) return {{}, bit.fault};
        frame.data[i / 8] = static_cast<std::uint8_t>(frame.data[i / 8] | bit.value << (i % 8));
      }
      frame.fields[countedIndex] = static_cast<std::uint16_t>(rest.size());
      break;
    }
    case DataKind::Words: {
      const Values values = wordValues(rest, options.format);
      if (!values.fault.empty()) return {{}, values.fault};
      if (values.words.size() > most) {
        return {{},
                "--frame, " + functionText + " : de 1 \xc3\xa0 " + std::to_string(most) + " valeurs (" +
                    given(values.words.size()) + ")"};
      }
      frame.data = wordBytes(values.words);
      frame.fields[countedIndex] = static_cast<std::uint16_t>(values.words.size());
      break;
    }
    case DataKind::DiagnosticData: {
      const Values values = wordValues(rest, std::nullopt);
      if (!values.fault.empty()) return {{}, values.fault};
      // Only 0 echoes data of any length; every other sub-function carries one word.
      const std::uint16_t subFunction = frame.fields.front();
      if (subFunction != modbus::kReturnQueryData && values.words.size() != 1) {
        return {{},
                "--frame, " + functionText + " : la sous-fonction " + std::to_string(subFunction) +
                    " attend un seul mot de DONN\xc3\x89"
                    "E (" +
                    given(operands.size()) + ")"};
      }
      if (values.words.size() > 125) {
        return {{},
                "--frame, " + functionText +
                    " : de 0 \xc3\xa0 125 mots de donn\xc3\xa9"
                    "es (" +
                    given(values.words.size()) + ")"};
      }
      frame.data = wordBytes(values.words);
      break;
    }
    case DataKind::FileReadRequests:
    case DataKind::FileRecords: {
      const std::string fault = fileData(frame, rest, layout.data, frame.data);
      if (!fault.empty()) return {{}, fault};
      if (frame.data.size() > 252) {
        return {{},
                "--frame, " + functionText + " : les sous-requ\xc3\xaates d\xc3\xa9passent 252 octets (" +
                    std::to_string(frame.data.size()) + ")"};
      }
      break;
    }
    default:
      break;
  }
  if (layout.countedBy != FieldId::None) {
    const FieldId addressId = layout.countedBy == FieldId::WriteQuantity ? FieldId::WriteAddress : FieldId::Address;
    const std::uint32_t address = modbus::fieldValue(frame, addressId).value_or(0);
    const std::uint32_t count = frame.fields[countedIndex];
    if (address + count > 65536U) {
      return {{},
              "--frame, " + functionText + " : l'adresse " + std::to_string(address) + " plus " +
                  std::to_string(count) + " d\xc3\xa9passe la derni\xc3\xa8re adresse, 65535"};
    }
  }
  return {frame, {}};
}

int runFrame(const Streams& io, std::span<const std::string> operands, const RequestOptions& request,
             const AnswerOptions& answer) {
  const BuiltRequest built = buildRequest(operands, request);
  if (!built.fault.empty()) return usageError(io, built.fault);
  OutputBuffer out(io.out);
  const modbus::Framing framing = answer.framing.value_or(modbus::Framing::Rtu);
  writeFramed(modbus::encodeFrame(modbus::frameBytes(built.frame), framing, answer.transaction), framing, answer.raw,
              out);
  return flushed(io, out, kStatusOk);
}

}  // namespace cli
