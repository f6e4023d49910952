/*
 * Holds the constant table of MODBUS function layouts and tells, from the first bytes of a PDU or
 * a frame, how long the whole will be. For RTU, frameLengths hands what follows the slave to
 * pduLengths, which finds the function's row and has layoutLength walk its request and reply
 * layouts; framed then adds the slave and the CRC. TCP and ASCII do not consult the table: the
 * header's length or the closing CR LF decides. Nothing is kept between calls, so a caller told
 * NeedMore asks again with a longer prefix from the same start.
 */
#include "modbus/functions.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace modbus {
namespace {

// With the default limits min and max differ and layoutLength takes any value; the same value for
// both makes it refuse a PDU that holds another.
constexpr Field byteField(FieldId id, std::uint16_t min = 0, std::uint16_t max = 0xFF) {
  return {id, FieldKind::Byte, min, max};
}
constexpr Field wordField(FieldId id, std::uint16_t min = 0, std::uint16_t max = 0xFFFF) {
  return {id, FieldKind::Word, min, max};
}
constexpr Field byteCount(std::uint16_t min = 0, std::uint16_t max = 0xFF) {
  return {FieldId::ByteCount, FieldKind::ByteCount, min, max};
}

// The rows of kFunctions are constant expressions, so a list of more than kMaxLayoutFields fields,
// which would write past the array, stops the build. The reply of 43 fills all six places.
constexpr PduLayout pdu(std::initializer_list<Field> fields, DataKind data = DataKind::Empty,
                        FieldId countedBy = FieldId::None) {
  PduLayout layout;
  for (const Field& field : fields) layout.fields[layout.fieldCount++] = field;
  layout.data = data;
  layout.countedBy = countedBy;
  return layout;
}

constexpr FunctionLayout function(std::uint8_t code, PduLayout request, PduLayout reply,
                                  RegisterTable table = RegisterTable::NoTable, bool reads = false,
                                  bool serialLineOnly = false) {
  return {code, request, reply, table, reads, serialLineOnly};
}

using enum FieldId;
using enum DataKind;
using enum RegisterTable;

// The public function codes of the MODBUS application protocol, their
// requests and normal replies. Limits: 2000 bits and 125 words read at
// once, 1968 bits and 123 words written (121 by 23), 31 words of a FIFO,
// byte counts as the protocol bounds them.
constexpr std::array<FunctionLayout, 19> kFunctions{{
    function(1, pdu({wordField(Address), wordField(Quantity, 1, 2000)}), pdu({byteCount(1, 250)}, Bits), Coils, true),
    function(2, pdu({wordField(Address), wordField(Quantity, 1, 2000)}), pdu({byteCount(1, 250)}, Bits), DiscreteInputs,
             true),
    function(3, pdu({wordField(Address), wordField(Quantity, 1, 125)}), pdu({byteCount(2, 250)}, Words),
             HoldingRegisters, true),
    function(4, pdu({wordField(Address), wordField(Quantity, 1, 125)}), pdu({byteCount(2, 250)}, Words), InputRegisters,
             true),
    function(5, pdu({wordField(Address), wordField(Value)}), pdu({wordField(Address), wordField(Value)}), Coils),
    function(6, pdu({wordField(Address), wordField(Value)}), pdu({wordField(Address), wordField(Value)}),
             HoldingRegisters),
    function(7, pdu({}), pdu({byteField(ExceptionStatus)}), NoTable, true, true),
    function(8, pdu({wordField(SubFunction)}, DiagnosticData), pdu({wordField(SubFunction)}, DiagnosticData), NoTable,
             false, true),
    function(11, pdu({}), pdu({wordField(Status), wordField(EventCount)}), NoTable, true, true),
    function(12, pdu({}),
             pdu({byteCount(6, 70), wordField(Status), wordField(EventCount), wordField(MessageCount)}, Bytes), NoTable,
             true, true),
    function(15, pdu({wordField(Address), wordField(Quantity, 1, 1968), byteCount(1, 246)}, Bits, Quantity),
             pdu({wordField(Address), wordField(Quantity, 1, 1968)}), Coils),
    function(16, pdu({wordField(Address), wordField(Quantity, 1, 123), byteCount(2, 246)}, Words, Quantity),
             pdu({wordField(Address), wordField(Quantity, 1, 123)}), HoldingRegisters),
    function(17, pdu({}), pdu({byteCount()}, Bytes), NoTable, true, true),
    function(20, pdu({byteCount(7, 0xF5)}, FileReadRequests), pdu({byteCount(7, 0xF5)}, FileReadReplies), NoTable,
             true),
    function(21, pdu({byteCount(9, 0xFB)}, FileRecords), pdu({byteCount(9, 0xFB)}, FileRecords)),
    function(22, pdu({wordField(Address), wordField(AndMask), wordField(OrMask)}),
             pdu({wordField(Address), wordField(AndMask), wordField(OrMask)}), HoldingRegisters),
    function(23,
             pdu({wordField(ReadAddress), wordField(ReadQuantity, 1, 125), wordField(WriteAddress),
                  wordField(WriteQuantity, 1, 121), byteCount(2, 242)},
                 Words, WriteQuantity),
             pdu({byteCount(2, 250)}, Words), HoldingRegisters, true),
    function(24, pdu({wordField(FifoAddress)}),
             pdu({{ByteCount, FieldKind::WordByteCount, 2, 64}, wordField(FifoCount, 0, 31)}, Words, FifoCount),
             HoldingRegisters, true),
    function(
        43,
        pdu({byteField(MeiType, kMeiReadDeviceId, kMeiReadDeviceId), byteField(ReadCode, 1, 4), byteField(ObjectId)}),
        pdu({byteField(MeiType, kMeiReadDeviceId, kMeiReadDeviceId), byteField(ReadCode, 1, 4), byteField(Conformity),
             byteField(MoreFollows), byteField(NextObjectId), byteField(ObjectCount)},
            Objects, ObjectCount),
        NoTable, true),
}};

constexpr FrameLength complete(std::size_t bytes) { return {FrameLength::Status::Complete, bytes}; }
constexpr FrameLength needMore(std::size_t bytes) { return {FrameLength::Status::NeedMore, bytes}; }
constexpr FrameLength open(std::size_t bytes) { return {FrameLength::Status::Open, bytes}; }
constexpr FrameLength notAFrame() { return {FrameLength::Status::NotAFrame, 0}; }

// The PDU length of `pdu` read in `layout`.
FrameLength layoutLength(std::span<const std::uint8_t> pdu, const PduLayout& layout) {
  // Place 0 is the function code, already read by pduLengths. From here `at` is the number of PDU
  // bytes accounted for.
  std::size_t at = 1;
  std::uint16_t subFunction = 0;
  for (const Field& field : layout.fieldList()) {
    const std::size_t size = field.kind == FieldKind::Byte || field.kind == FieldKind::ByteCount ? 1 : 2;
    // Asks only for the next field, as that one may settle the length. A request of 3 with its
    // address in (3 bytes) gets NeedMore 5, for the quantity.
    if (pdu.size() < at + size) return needMore(at + size);
    const unsigned value = size == 1 ? pdu[at] : unsigned{pdu[at]} << 8U | pdu[at + 1];
    at += size;
    // The count covers all that follows, so later fields and the data need no walk: a reply
    // starting 03 04 gives 2 + 4 = 6 before any data has arrived.
    if (field.kind == FieldKind::ByteCount || field.kind == FieldKind::WordByteCount) return complete(at + value);
    if (field.kind == FieldKind::Byte && field.min == field.max && value != field.min) return notAFrame();
    if (field.id == SubFunction) subFunction = static_cast<std::uint16_t>(value);
  }
  switch (layout.data) {
    case DiagnosticData:
      // Three bytes are read by now, the code and the sub-function; one data word makes 5.
      return subFunction == kReturnQueryData ? open(at) : complete(at + 2);
    // The object count must stay the layout's last field, as it is taken from the byte just before
    // `at`.
    case Objects: {
      // Each object: its id, its length, then its value.
      const std::size_t objects = pdu[at - 1];
      for (std::size_t i = 0; i < objects; ++i) {
        // An object's id and length must be in before it can be stepped over, but its value need
        // not be: after the last object `at` may lie beyond the bytes held, and the length is
        // still right.
        if (pdu.size() < at + 2) return needMore(at + 2);
        at += 2 + std::size_t{pdu[at + 1]};
      }
      return complete(at);
    }
    // Rows with bits, words, plain bytes or file data all have a byte count and returned above;
    // those that get here end with their fields.
    default:
      return complete(at);
  }
}

// Lengths of the PDU moved by `before` bytes ahead of it and `after` behind.
FrameLength framed(FrameLength length, std::size_t before, std::size_t after) {
  switch (length.status) {
    case FrameLength::Status::Complete:
    case FrameLength::Status::Open:
      return {length.status, length.bytes + before + after};
    case FrameLength::Status::NeedMore:
      // The bytes needed lie within the PDU, so only what stands ahead of it is added; the check
      // behind it counts once the length is known.
      return needMore(length.bytes + before);
    case FrameLength::Status::NotAFrame:
      break;
  }
  return length;
}

bool isHexDigit(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The longest PDU, and the ASCII frame that carries one: ':', 2 × 256
// digits with the LRC, CR LF.
constexpr std::size_t kMaxPdu = 253;
// That is 1 + 2 * 255 + 2 = 513 characters.
constexpr std::size_t kMaxAsciiFrame = 1 + 2 * (1 + kMaxPdu + 1) + 2;
constexpr std::size_t kMbapHeader = 7;

}  // namespace

bool isAddressField(FieldId id) {
  return id == Address || id == ReadAddress || id == WriteAddress || id == FifoAddress;
}

std::span<const FunctionLayout> functionLayouts() { return kFunctions; }

// Each function code's place in kFunctions, kNoFunction for a code it does
// not hold: every reading asks for its layout several times.
constexpr std::uint8_t kNoFunction = 0xFF;
// Built at compile time. A code may stand in one row only, as a second row would replace the first
// here.
constexpr std::array<std::uint8_t, 256> kFunctionIndex = [] {
  std::array<std::uint8_t, 256> index{};
  index.fill(kNoFunction);
  for (std::size_t i = 0; i < kFunctions.size(); ++i) index[kFunctions[i].code] = static_cast<std::uint8_t>(i);
  return index;
}();

// The pointer goes into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const FunctionLayout* findFunction(std::uint8_t code) {
  const std::uint8_t index = kFunctionIndex[code];
  return index == kNoFunction ? nullptr : &kFunctions[index];
}

FrameLengths pduLengths(std::span<const std::uint8_t> pdu) {
  if (pdu.empty()) return {needMore(1), needMore(1)};
  // Tested before the lookup, as no row has a code with this bit. One byte is enough to know the
  // length.
  if ((pdu[0] & kExceptionBit) != 0) return {notAFrame(), complete(2)};
  const FunctionLayout* layout = findFunction(pdu[0]);
  if (layout == nullptr) return {notAFrame(), notAFrame()};
  return {layoutLength(pdu, layout->request), layoutLength(pdu, layout->reply)};
}

FrameLengths frameLengths(std::span<const std::uint8_t> prefix, Framing framing) {
  switch (framing) {
    case Framing::Rtu: {
      if (prefix.empty()) return {needMore(1), needMore(1)};
      const FrameLengths lengths = pduLengths(prefix.subspan(1));
      // A request of 3 has a PDU of 5 bytes, so its frame has 1 + 5 + 2 = 8.
      return {framed(lengths.request, 1, 2), framed(lengths.reply, 1, 2)};
    }
    case Framing::Tcp: {
      // Transaction, protocol, length (the unit and the PDU), unit.
      if (prefix.size() >= 4 && (prefix[2] != 0 || prefix[3] != 0)) return {notAFrame(), notAFrame()};
      // The protocol is tested first, so a wrong one is refused after four bytes. The length field
      // ends at byte 6; the unit is not needed to tell the length.
      if (prefix.size() < 6) return {needMore(6), needMore(6)};
      const std::size_t length = std::size_t{prefix[4]} << 8U | prefix[5];
      // At least a unit and a function code. A length of 6 makes a frame of 7 - 1 + 6 = 12 bytes,
      // as the unit is counted both in the header and in the length.
      if (length < 2 || length > kMaxPdu + 1) return {notAFrame(), notAFrame()};
      const FrameLength whole = complete(kMbapHeader - 1 + length);
      return {whole, whole};
    }
    case Framing::Ascii: {
      if (prefix.empty()) return {needMore(1), needMore(1)};
      if (prefix[0] != ':') return {notAFrame(), notAFrame()};
      for (std::size_t i = 1; i < prefix.size(); ++i) {
        // A CR at place `i` has i - 1 digits ahead of it, so an even place would leave a digit
        // without its pair.
        if (isHexDigit(prefix[i])) continue;
        // At least the address, the function and the LRC, pairs of digits.
        if (prefix[i] != '\r' || i % 2 == 0 || i < 7) return {notAFrame(), notAFrame()};
        if (i + 1 == prefix.size()) return {needMore(i + 2), needMore(i + 2)};
        if (prefix[i + 1] != '\n') return {notAFrame(), notAFrame()};
        const FrameLength whole = complete(i + 2);
        return {whole, whole};
      }
      // Without this limit a run of digits with no CR would ask for more for ever.
      if (prefix.size() >= kMaxAsciiFrame) return {notAFrame(), notAFrame()};
      const FrameLength more = needMore(prefix.size() + 1);
      return {more, more};
    }
  }
  return {notAFrame(), notAFrame()};
}

}  // namespace modbus
