// THE ONE TABLE of MODBUS function layouts. Every use of a function's shape
// takes it from here: building a frame (--frame), reading one back
// (--decode), telling where a frame ends in a stream of bytes (splitting,
// and knowing when an answer is complete on the line). Add a function or
// change a limit here, nowhere else.
//
// A layout is the PDU after the function code: a list of fields, then the
// variable data. A byte count field always gives the number of bytes that
// follow it to the end of the PDU, so the length of every frame whose
// layout has one is known as soon as that field has arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace modbus {

// How a frame travels: RTU (address, PDU, CRC-16), ASCII (':', hexadecimal
// pairs, LRC, CR LF) or TCP (the MBAP header, then the unit and the PDU).
enum class Framing : std::uint8_t { Rtu, Ascii, Tcp };

// The fields a layout names. The command line words them; the model only
// tells them apart.
enum class FieldId : std::uint8_t {
  None,
  Address,
  Quantity,
  Value,
  ReadAddress,
  ReadQuantity,
  WriteAddress,
  WriteQuantity,
  AndMask,
  OrMask,
  SubFunction,
  ExceptionStatus,
  Status,
  EventCount,
  MessageCount,
  FifoAddress,
  FifoCount,
  MeiType,
  ReadCode,
  ObjectId,
  Conformity,
  MoreFollows,
  NextObjectId,
  ObjectCount,
  ByteCount,
};

enum class FieldKind : std::uint8_t {
  Byte,           // one byte
  Word,           // two bytes, high byte first
  ByteCount,      // one byte: the number of bytes after it in the PDU
  WordByteCount,  // two bytes: the same (the reply of 24)
};

// The fields that hold a register address (and take a reference, --ref).
bool isAddressField(FieldId id);

struct Field {
  FieldId id = FieldId::None;
  FieldKind kind = FieldKind::Byte;
  // The values the protocol allows (for a byte count, the bytes after it);
  // a frame outside them is still built and read, and the reading names
  // the limit it breaks. A Byte field with min == max selects the layout:
  // another value is a layout the table does not know (43's MEI type).
  std::uint16_t min = 0;
  std::uint16_t max = 0xFFFF;
};

// What follows the fields.
enum class DataKind : std::uint8_t {
  Empty,             // no data
  Bits,              // bits packed low bit first
  Words,             // 16-bit words, high byte first
  Bytes,             // bytes the protocol leaves to the device (17, 12's events)
  DiagnosticData,    // 8: one word, except under sub-function 0 (return query data), which echoes any number
  FileReadRequests,  // 20: sub-requests of 7 bytes (reference type 6, file, record, length)
  FileReadReplies,   // 20: sub-replies (length, reference type 6, the record's words)
  FileRecords,       // 21: sub-requests (reference type 6, file, record, length, the words)
  Objects,           // 43/14: objects (id, length, value)
};

inline constexpr std::size_t kMaxLayoutFields = 6;

struct PduLayout {
  std::uint8_t fieldCount = 0;
  Field fields[kMaxLayoutFields] = {};
  DataKind data = DataKind::Empty;
  // The field that gives the number of data elements (bits, words or
  // objects) when the PDU itself says it; None otherwise.
  FieldId countedBy = FieldId::None;

  std::span<const Field> fieldList() const { return {fields, fieldCount}; }
};

// The data tables of register references (--ref): 0x coils, 1x discrete
// inputs, 3x input registers, 4x holding registers.
enum class RegisterTable : std::uint8_t { NoTable, Coils, DiscreteInputs, InputRegisters, HoldingRegisters };

struct FunctionLayout {
  std::uint8_t code = 0;
  PduLayout request;
  PduLayout reply;
  // The table the function's addresses point into.
  RegisterTable table = RegisterTable::NoTable;
  // True for a function that reads: sent to slave 0 (broadcast) it gets no
  // answer, so it gets nothing at all.
  bool reads = false;
  // True when the function exists on a serial line only (7, 8, 11, 12, 17).
  bool serialLineOnly = false;
};

// The functions of the table, by increasing code.
std::span<const FunctionLayout> functionLayouts();
// The layout of a function code (without the exception bit), or nullptr.
const FunctionLayout* findFunction(std::uint8_t code);

// A reply whose function code has this bit set is an exception: two bytes
// of PDU, the code and the exception code.
inline constexpr std::uint8_t kExceptionBit = 0x80;
// Function 43's one MEI type that the table knows: read device identification.
inline constexpr std::uint8_t kMeiReadDeviceId = 14;
// The reference type of every file record sub-request (20, 21).
inline constexpr std::uint8_t kFileReferenceType = 6;
// 8's sub-function whose data runs to the end of the frame.
inline constexpr std::uint16_t kReturnQueryData = 0;

// The length of a frame whose first bytes are known, in one reading.
struct FrameLength {
  enum class Status : std::uint8_t {
    Complete,  // `bytes` is the whole frame's length, its check included
    NeedMore,  // the bytes so far do not tell it; at least `bytes` are needed
    Open,      // the layout leaves it to the end of the frame (8's query data): only silence tells it
    NotAFrame  // no frame of the table starts this way (unknown function, wrong framing)
  };
  Status status = Status::NeedMore;
  std::size_t bytes = 0;

  bool operator==(const FrameLength&) const = default;
};

// A frame's length read as a request and as a reply (an exception reply
// counts as a reply; as a request it is NotAFrame).
struct FrameLengths {
  FrameLength request;
  FrameLength reply;

  bool operator==(const FrameLengths&) const = default;
};

// The complete length of the frame that starts with `prefix`, in the
// framing given: for RTU from the function's layout (slave, PDU, two CRC
// bytes); for TCP from the MBAP header's length (both readings alike; a
// protocol other than 0 is NotAFrame); for ASCII up to and including the
// CR LF that ends it (both alike; a prefix that does not start with ':' is
// NotAFrame).
FrameLengths frameLengths(std::span<const std::uint8_t> prefix, Framing framing);

// The same for a PDU alone (function code first), without framing: the
// number of PDU bytes. RTU's and the checks of the others build on it.
FrameLengths pduLengths(std::span<const std::uint8_t> pdu);

}  // namespace modbus
