/*
 * Turns a frame body (slave and PDU) into Frame values and back, and says what in a frame departs
 * from the protocol. Both directions follow the layouts of functions.hpp: readFrame tries a
 * function's request and reply layouts through readIn, and frameBytes writes the layout that
 * layoutOf picks for the frame's kind. Reading insists on shape alone; values outside the limits
 * are accepted and left to protocolRemarks. Byte counts are not kept in Frame::fields: they are
 * checked on reading and worked out anew on writing, so code that pairs layout fields with values
 * must step over them. When readFrame finds no reading, unreadable gives the reason.
 */
#include "modbus/modbus.hpp"

#include <algorithm>
#include <array>

namespace modbus {
namespace {

// The caller must have checked that `at + 1` is within `bytes`.
std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8U | bytes[at + 1]);
}

void appendWord(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word >> 8U));
  bytes.push_back(static_cast<std::uint8_t>(word & 0xFFU));
}

bool isCount(const Field& field) {
  return field.kind == FieldKind::ByteCount || field.kind == FieldKind::WordByteCount;
}
std::size_t fieldSize(const Field& field) {
  return field.kind == FieldKind::Byte || field.kind == FieldKind::ByteCount ? 1 : 2;
}

// The sub-records of 20's and 21's data and the objects of 43/14, walked
// the same way for reading and for checking: each sub-record's place in
// `data`; false when they do not fill it exactly.
bool walkFileRecords(DataKind kind, std::span<const std::uint8_t> data, std::vector<FileRecord>* records) {
  // Each check comes before the bytes it covers are read, and `at` grows by at least one per
  // round, so the walk ends. Records found before a failure stay in `records`.
  std::size_t at = 0;
  while (at < data.size()) {
    FileRecord record;
    if (kind == DataKind::FileReadReplies) {
      // Its length (the reference type and the words), the type, the words.
      const std::size_t length = data[at];
      // The length counts the reference type, so 0 is refused and 1 means no words. A length of 5
      // is the type and 4 bytes of words, and the next sub-reply starts 6 bytes on.
      if (length < 1 || at + 1 + length > data.size()) return false;
      record.referenceType = data[at + 1];
      record.words = data.subspan(at + 2, length - 1);
      at += 1 + length;
    } else {
      if (at + 7 > data.size()) return false;
      record.referenceType = data[at];
      record.file = wordAt(data, at + 1);
      record.record = wordAt(data, at + 3);
      record.length = wordAt(data, at + 5);
      at += 7;
      if (kind == DataKind::FileRecords) {
        // The length here counts words, not bytes: 3 means 6 bytes. It is widened first so that
        // doubling cannot overflow 16 bits.
        const std::size_t size = 2 * std::size_t{record.length};
        if (at + size > data.size()) return false;
        record.words = data.subspan(at, size);
        at += size;
      }
    }
    // A null `records` asks for the check alone, as dataFits does.
    if (records != nullptr) records->push_back(record);
  }
  return true;
}

bool walkObjects(std::span<const std::uint8_t> data, std::vector<DeviceObject>* objects) {
  std::size_t at = 0;
  while (at < data.size()) {
    // The id and the length must both be there before the length is read; a value of length 0 is
    // accepted. Empty data is a valid list of no objects.
    if (at + 2 > data.size()) return false;
    const std::size_t length = data[at + 1];
    if (at + 2 + length > data.size()) return false;
    if (objects != nullptr) objects->push_back({data[at], data.subspan(at + 2, length)});
    at += 2 + length;
  }
  return true;
}

// True when `data` has the shape the layout's data kind asks.
bool dataFits(const PduLayout& layout, std::span<const std::uint16_t> fields, std::span<const std::uint8_t> data) {
  switch (layout.data) {
    case DataKind::Empty:
      return data.empty();
    case DataKind::Words:
      return data.size() % 2 == 0;
    case DataKind::Bits:
    case DataKind::Bytes:
      // Any size will do here; whether it agrees with a quantity field is for protocolRemarks to
      // say.
      return true;
    case DataKind::DiagnosticData:
      // Sub-function 0 may carry any number of bytes, the others exactly one word. The
      // sub-function is the first value, as it is the layout's first field.
      return (!fields.empty() && fields[0] == kReturnQueryData) || data.size() == 2;
    case DataKind::FileReadRequests:
    case DataKind::FileReadReplies:
    case DataKind::FileRecords:
      return walkFileRecords(layout.data, data, nullptr);
    case DataKind::Objects: {
      // As many objects as the last field announces, filling the data:
      // the count is what tells where the frame ends.
      std::vector<DeviceObject> objects;
      // The object count is the layout's last field, so it is the last value; a field added after
      // it would break this.
      return walkObjects(data, &objects) && !fields.empty() && objects.size() == fields.back();
    }
  }
  return false;
}

// The reading of `body` in `layout`, if it fits. The fields are checked in
// a fixed array first, so that a layout that does not fit costs no
// allocation (readFrame tries both of a function's).
std::optional<Frame> readIn(std::span<const std::uint8_t> body, const PduLayout& layout, Frame::Kind kind) {
  std::array<std::uint16_t, kMaxLayoutFields> fields{};
  std::size_t fieldCount = 0;
  // Places 0 and 1 are the slave and the function code; readFrame has made sure of both.
  std::size_t at = 2;
  for (const Field& field : layout.fieldList()) {
    const std::size_t size = fieldSize(field);
    if (at + size > body.size()) return std::nullopt;
    const std::uint16_t value = size == 1 ? body[at] : wordAt(body, at);
    at += size;
    if (isCount(field)) {
      // The count must match the bytes left exactly. In 11 03 02 00 05 it is 2 and `at` is 3, so 5
      // - 3 = 2 fits; one byte more or less and the layout is refused.
      if (value != body.size() - at) return std::nullopt;
      continue;
    }
    // A fixed byte, such as 43's MEI type, selects the layout, so another value means this layout
    // is not the one. Other limits are not enforced here.
    if (field.kind == FieldKind::Byte && field.min == field.max && value != field.min) return std::nullopt;
    fields[fieldCount++] = value;
  }
  const std::span<const std::uint16_t> read(fields.data(), fieldCount);
  const std::span<const std::uint8_t> data = body.subspan(at);
  if (!dataFits(layout, read, data)) return std::nullopt;
  Frame frame;
  frame.kind = kind;
  frame.slave = body[0];
  frame.function = body[1];
  frame.fields.assign(read.begin(), read.end());
  frame.data.assign(data.begin(), data.end());
  return frame;
}

// 65536 is one past the highest address, so a range may reach it as its end but not go beyond.
constexpr std::uint32_t kAddressSpace = 65536;

// The address field that a count field counts from.
FieldId addressOf(FieldId count) {
  // FifoCount has no partner here, since it counts the words in a reply and not a range of
  // addresses.
  switch (count) {
    case FieldId::Quantity:
      return FieldId::Address;
    case FieldId::ReadQuantity:
      return FieldId::ReadAddress;
    case FieldId::WriteQuantity:
      return FieldId::WriteAddress;
    default:
      return FieldId::None;
  }
}

// The bytes of data that `count` elements of `kind` take.
std::uint32_t dataBytesFor(DataKind kind, std::uint32_t count) {
  // Bits round up to whole bytes: 10 coils take (10 + 7) / 8 = 2. The other counted kind that is
  // sized here is words, two bytes each.
  return kind == DataKind::Bits ? (count + 7) / 8 : 2 * count;
}

}  // namespace

bool knownFunction(std::uint8_t function) { return findFunction(function) != nullptr; }

bool knownSubFunction(std::uint16_t subFunction) {
  return subFunction <= 4 || (subFunction >= 10 && subFunction <= 18) || subFunction == 20;
}

bool knownExceptionCode(std::uint8_t code) { return (code >= 1 && code <= 6) || code == 8 || code == 10 || code == 11; }

// Null for an exception, which has no layout, and for a function the table does not hold; callers
// must test for it. Otherwise the pointer goes into the constant table and outlives the frame.
const PduLayout* layoutOf(const Frame& frame) {
  if (frame.kind == Frame::Kind::Exception) return nullptr;
  const FunctionLayout* layout = findFunction(frame.function);
  if (layout == nullptr) return nullptr;
  return frame.kind == Frame::Kind::Request ? &layout->request : &layout->reply;
}

// No value means the layout has no such field or has it as a byte count. A field the layout has
// but the frame gives no value for reads as 0, just as frameBytes would send it.
std::optional<std::uint16_t> fieldValue(const Frame& frame, FieldId id) {
  const PduLayout* layout = layoutOf(frame);
  if (layout == nullptr) return std::nullopt;
  std::size_t index = 0;
  for (const Field& field : layout->fieldList()) {
    // Counts take no place in Frame::fields, so `index` must not move: in the reply of 24 the FIFO
    // count is the layout's second field but value 0.
    if (isCount(field)) continue;
    if (field.id == id) {
      return index < frame.fields.size() ? frame.fields[index] : std::uint16_t{0};
    }
    ++index;
  }
  return std::nullopt;
}

// Nothing is checked against the table, so a frame the protocol forbids can be made too;
// protocolRemarks is what points it out.
Frame makeFrame(Frame::Kind kind, std::uint8_t slave, std::uint8_t function, std::vector<std::uint16_t> fields,
                std::vector<std::uint8_t> data) {
  Frame frame;
  frame.kind = kind;
  frame.slave = slave;
  frame.function = function;
  frame.fields = std::move(fields);
  frame.data = std::move(data);
  return frame;
}

std::vector<std::uint8_t> frameBytes(const Frame& frame) {
  std::vector<std::uint8_t> bytes;
  // The slave, the function, the fields (a word each at most), the data.
  bytes.reserve(2 + 2 * kMaxLayoutFields + 2 * frame.fields.size() + frame.data.size());
  bytes.push_back(frame.slave);
  if (frame.kind == Frame::Kind::Exception) {
    // The frame holds the function without the exception bit; it is set here and taken off again
    // by readFrame.
    bytes.push_back(static_cast<std::uint8_t>(frame.function | kExceptionBit));
    bytes.push_back(frame.exceptionCode);
    return bytes;
  }
  bytes.push_back(frame.function);
  const PduLayout* layout = layoutOf(frame);
  // A function the table does not hold: its fields as words, then its data.
  std::size_t countAt = 0;
  const Field* count = nullptr;
  std::size_t index = 0;
  // Missing values go out as 0. Once the values are used up `index` stops moving, so the loop
  // after the layout's fields has nothing more to write.
  const auto next = [&] { return index < frame.fields.size() ? frame.fields[index++] : std::uint16_t{0}; };
  if (layout != nullptr) {
    for (const Field& field : layout->fieldList()) {
      if (isCount(field)) {
        // Only room is left for now, as the size of what follows is not known yet. One count per
        // layout is remembered; the pointer is into the constant table, so it holds after the
        // loop.
        count = &field;
        countAt = bytes.size();
        bytes.resize(bytes.size() + fieldSize(field));
      } else if (field.kind == FieldKind::Byte) {
        bytes.push_back(static_cast<std::uint8_t>(next()));
      } else {
        appendWord(bytes, next());
      }
    }
  }
  while (index < frame.fields.size()) appendWord(bytes, next());
  bytes.insert(bytes.end(), frame.data.begin(), frame.data.end());
  // The count is what follows it, whatever it is.
  if (count != nullptr) {
    // For a request of 16 with one register, the count is at place 6 of 9 bytes: 9 - 6 - 1 = 2.
    const std::size_t after = bytes.size() - countAt - fieldSize(*count);
    if (count->kind == FieldKind::ByteCount) {
      bytes[countAt] = static_cast<std::uint8_t>(after);
    } else {
      bytes[countAt] = static_cast<std::uint8_t>(after >> 8U);
      bytes[countAt + 1] = static_cast<std::uint8_t>(after & 0xFFU);
    }
  }
  return bytes;
}

// One value for each field of the layout, in its order and with byte counts included, unlike
// Frame::fields. It must follow frameBytes in padding, narrowing and counting to show what is
// really sent. Without a layout all are 0.
std::array<std::uint16_t, kMaxLayoutFields> fieldsAsSent(const Frame& frame) {
  std::array<std::uint16_t, kMaxLayoutFields> values{};
  const PduLayout* layout = layoutOf(frame);
  if (layout == nullptr) return values;
  const std::span<const Field> fields = layout->fieldList();
  const auto notCount = static_cast<std::size_t>(
      std::count_if(fields.begin(), fields.end(), [](const Field& field) { return !isCount(field); }));
  // Values past the layout's fields go as words before the data.
  const std::size_t extra = frame.fields.size() > notCount ? 2 * (frame.fields.size() - notCount) : 0;
  std::size_t index = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (isCount(field)) {
      // Everything behind the count: surplus values, the data and the layout's later fields. The
      // reply of 12 without events has three words after its count, so 6.
      std::size_t after = extra + frame.data.size();
      for (const Field& later : fields.subspan(i + 1)) after += fieldSize(later);
      // Narrowed as frameBytes does it: 300 bytes after a one-byte count are sent as 44.
      values[i] =
          field.kind == FieldKind::ByteCount ? static_cast<std::uint8_t>(after) : static_cast<std::uint16_t>(after);
      continue;
    }
    const std::uint16_t value = index < frame.fields.size() ? frame.fields[index] : std::uint16_t{0};
    ++index;
    values[i] = field.kind == FieldKind::Byte ? static_cast<std::uint8_t>(value) : value;
  }
  return values;
}

// Gives no reading, one or two, the request first. Two are common, as for 5, whose request and
// reply have the same layout. The body 11 01 03 00 00 08 is also both: a request for 8 coils from
// address 0x0300, or a reply with a count of 3 and three bytes of data.
std::vector<Frame> readFrame(std::span<const std::uint8_t> body) {
  std::vector<Frame> readings;
  // The slave and the function code at least (7, 11, 12 and 17 ask no more).
  if (body.size() < 2) return readings;
  const std::uint8_t code = body[1];
  if ((code & kExceptionBit) != 0) {
    // An exception reply reads the same for every function: the answer a
    // test frame of any function code gets back.
    if (body.size() == 3) {
      Frame frame;
      frame.kind = Frame::Kind::Exception;
      frame.slave = body[0];
      frame.function = static_cast<std::uint8_t>(code & ~kExceptionBit);
      frame.exceptionCode = body[2];
      readings.push_back(frame);
    }
    return readings;
  }
  const FunctionLayout* layout = findFunction(code);
  if (layout == nullptr) return readings;
  // A request and a reply at most: room for both at once.
  readings.reserve(2);
  if (auto request = readIn(body, layout->request, Frame::Kind::Request)) readings.push_back(std::move(*request));
  if (auto reply = readIn(body, layout->reply, Frame::Kind::Reply)) readings.push_back(std::move(*reply));
  return readings;
}

std::vector<std::uint16_t> dataWords(std::span<const std::uint8_t> data) {
  std::vector<std::uint16_t> words;
  words.reserve(data.size() / 2);
  // An odd byte at the end makes no word and is left out.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) words.push_back(wordAt(data, i));
  return words;
}

std::vector<FileRecord> fileRecords(const Frame& frame) {
  std::vector<FileRecord> records;
  const PduLayout* layout = layoutOf(frame);
  // The result is not looked at: if the data breaks off, the records before the break are still
  // returned. For a frame from readFrame the walk has already succeeded once.
  if (layout != nullptr) walkFileRecords(layout->data, frame.data, &records);
  return records;
}

std::vector<DeviceObject> deviceObjects(const Frame& frame) {
  std::vector<DeviceObject> objects;
  const PduLayout* layout = layoutOf(frame);
  if (layout != nullptr && layout->data == DataKind::Objects) walkObjects(frame.data, &objects);
  return objects;
}

// Meant for a body that readFrame gave no reading of. It does not test that itself, and a readable
// body would get a reason all the same. Under two bytes the default reason stands.
Unreadable unreadable(std::span<const std::uint8_t> body) {
  Unreadable why;
  if (body.size() < 2) return why;
  const std::uint8_t code = body[1];
  why.function = static_cast<std::uint8_t>(code & ~kExceptionBit);
  if ((code & kExceptionBit) != 0) {
    // An exception of three bytes is read whatever its function, so only the length can be at
    // fault.
    why.reason = Unreadable::Reason::ExceptionLength;
  } else if (!knownFunction(code)) {
    why.reason = Unreadable::Reason::UnknownFunction;
  } else if (code == kEncapsulatedInterface && body.size() == 2) {
    why.reason = Unreadable::Reason::TooShort;
  } else if (code == kEncapsulatedInterface && body[2] != kMeiReadDeviceId) {
    why.reason = Unreadable::Reason::OtherMeiType;
    why.found = body[2];
  } else {
    why.reason = Unreadable::Reason::Length;
    // The slave is dropped first, so these lengths count PDU bytes, one fewer than the body has.
    why.lengths = pduLengths(body.subspan(1));
  }
  return why;
}

// Remarks add up in the order of the checks, and none stops the frame from being used. Slave and
// broadcast remarks come first as they hold for exceptions too; the rest needs a layout.
std::vector<Remark> protocolRemarks(const Frame& frame) {
  using Code = Remark::Code;
  std::vector<Remark> remarks;
  const bool request = frame.kind == Frame::Kind::Request;
  if (frame.slave >= kFirstReservedSlave) remarks.push_back({Code::ReservedSlave, FieldId::None, frame.slave});
  if (frame.slave == kBroadcast) {
    if (!request) {
      remarks.push_back({Code::ReplyFromBroadcast});
    } else {
      const FunctionLayout* function = findFunction(frame.function);
      // A function the table does not hold is taken as one that does not read.
      remarks.push_back({function != nullptr && function->reads ? Code::BroadcastRead : Code::BroadcastNoReply});
    }
  }
  if (frame.kind == Frame::Kind::Exception) {
    if (!knownExceptionCode(frame.exceptionCode)) {
      remarks.push_back({Code::UnknownException, FieldId::None, frame.exceptionCode});
    }
    return remarks;
  }
  const PduLayout* layout = layoutOf(frame);
  if (layout == nullptr) return remarks;
  for (const Field& field : layout->fieldList()) {
    // A fixed byte selects the layout and is not a range to check.
    if (field.kind == FieldKind::Byte && field.min == field.max) continue;
    std::uint32_t value = 0;
    if (isCount(field)) {
      // What follows the count: the other fields after it and the data.
      std::size_t after = frame.data.size();
      bool past = false;
      for (const Field& other : layout->fieldList()) {
        if (past) after += fieldSize(other);
        // Set after the test above, so the count does not include itself. Both loops run over the
        // same array, so comparing addresses finds the field.
        past = past || &other == &field;
      }
      // Kept at its full size, not cut to the width sent: 300 bytes after a one-byte count are
      // reported as 300.
      value = static_cast<std::uint32_t>(after);
    } else {
      value = fieldValue(frame, field.id).value_or(0);
    }
    if (value < field.min || value > field.max)
      remarks.push_back({Code::OutOfRange, field.id, value, field.min, field.max});
    const FieldId address = addressOf(field.id);
    // A quantity already out of range gets no second remark about addresses.
    if (address != FieldId::None && value >= field.min && value <= field.max) {
      const std::uint32_t start = fieldValue(frame, address).value_or(0);
      // Address 65535 with quantity 1 ends at 65536 and passes; quantity 2 does not. The sum is
      // taken in 32 bits, so it cannot wrap round to a small number.
      if (start + value > kAddressSpace) remarks.push_back({Code::PastLastAddress, address, value});
    }
  }
  if (frame.function == kWriteSingleCoil) {
    const std::uint16_t value = fieldValue(frame, FieldId::Value).value_or(0);
    if (value != kCoilOn && value != kCoilOff) remarks.push_back({Code::CoilValue, FieldId::Value, value});
  }
  if (frame.function == kDiagnostics) {
    const std::uint16_t sub = fieldValue(frame, FieldId::SubFunction).value_or(0);
    if (!knownSubFunction(sub)) remarks.push_back({Code::SubFunctionUnknown, FieldId::SubFunction, sub});
  }
  if (layout->countedBy != FieldId::None) {
    const std::uint32_t count = fieldValue(frame, layout->countedBy).value_or(0);
    // Objects differ in length, so their number gives no size to compare with.
    if (layout->data != DataKind::Objects) {
      const std::uint32_t expected = dataBytesFor(layout->data, count);
      // Two registers ask for 4 bytes; data of 3 gives a remark with 3 found and 4 expected.
      if (frame.data.size() != expected) {
        remarks.push_back(
            {Code::CountDisagrees, layout->countedBy, static_cast<std::uint32_t>(frame.data.size()), 0, expected});
      }
    }
  }
  if (layout->data == DataKind::FileReadRequests || layout->data == DataKind::FileRecords ||
      layout->data == DataKind::FileReadReplies) {
    std::uint32_t number = 0;
    for (const FileRecord& record : fileRecords(frame)) {
      // Sub-records are numbered from 1 in the remarks.
      ++number;
      if (record.referenceType != kFileReferenceType) {
        remarks.push_back({Code::ReferenceType, FieldId::None, record.referenceType, number});
      }
      // Sub-replies carry no record number, so there is none to check in them.
      if (layout->data != DataKind::FileReadReplies && record.record > 9999) {
        remarks.push_back({Code::RecordNumber, FieldId::None, record.record, number});
      }
    }
  }
  return remarks;
}

}  // namespace modbus
