// MODBUS frames of every function of the layout table (functions.hpp):
// their fields, the bytes they are sent as, every way a captured frame can
// be read, and what in a reading goes beyond the protocol. Codes and
// values only: the command line words them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "modbus/functions.hpp"

namespace modbus {

inline constexpr std::uint8_t kReadCoils = 1;
inline constexpr std::uint8_t kReadDiscreteInputs = 2;
inline constexpr std::uint8_t kReadHoldingRegisters = 3;
inline constexpr std::uint8_t kReadInputRegisters = 4;
inline constexpr std::uint8_t kWriteSingleCoil = 5;
inline constexpr std::uint8_t kWriteSingleRegister = 6;
inline constexpr std::uint8_t kReadExceptionStatus = 7;
inline constexpr std::uint8_t kDiagnostics = 8;
inline constexpr std::uint8_t kWriteMultipleCoils = 15;
inline constexpr std::uint8_t kWriteMultipleRegisters = 16;
inline constexpr std::uint8_t kReadFileRecord = 20;
inline constexpr std::uint8_t kWriteFileRecord = 21;
inline constexpr std::uint8_t kMaskWriteRegister = 22;
inline constexpr std::uint8_t kReadWriteMultipleRegisters = 23;
inline constexpr std::uint8_t kReadFifoQueue = 24;
inline constexpr std::uint8_t kEncapsulatedInterface = 43;

// The two values of function 5: on and off.
inline constexpr std::uint16_t kCoilOn = 0xFF00;
inline constexpr std::uint16_t kCoilOff = 0x0000;
// Slave 0 is every slave (a broadcast, never answered); 248 to 255 are
// reserved.
inline constexpr std::uint8_t kBroadcast = 0;
inline constexpr std::uint8_t kFirstReservedSlave = 248;

// True for a function of the layout table.
bool knownFunction(std::uint8_t function);

// One reading of a frame, without its framing (slave, then the PDU).
// `fields` holds the values of the layout's fields in order, byte counts
// left out: those always follow from what comes after them. `data` is
// what follows the fields, as sent. An exception holds exceptionCode, and
// the function code without kExceptionBit.
struct Frame {
  enum class Kind { Request, Reply, Exception };
  Kind kind = Kind::Request;
  std::uint8_t slave = 0;
  std::uint8_t function = 0;
  std::vector<std::uint16_t> fields;
  std::vector<std::uint8_t> data;
  std::uint8_t exceptionCode = 0;

  bool operator==(const Frame&) const = default;
};

// The layout of a reading (request or reply of its function); nullptr for
// an exception or a function the table does not hold.
const PduLayout* layoutOf(const Frame& frame);
// The value of a field of the reading, if its layout has the field.
std::optional<std::uint16_t> fieldValue(const Frame& frame, FieldId id);

// A frame of the function and kind with the fields given in layout order
// (counts left out; missing ones are 0) and the data.
Frame makeFrame(Frame::Kind kind, std::uint8_t slave, std::uint8_t function, std::vector<std::uint16_t> fields,
                std::vector<std::uint8_t> data = {});

// The bytes of the frame as sent (slave and PDU), its framing not included.
std::vector<std::uint8_t> frameBytes(const Frame& frame);

// The value of each field of the reading's layout, in layout order, as
// frameBytes() sends it: byte counts included (what follows them), a Byte
// field cut to its byte. Zeros past the layout's fields, and all zeros for
// an exception or a function the table does not hold.
std::array<std::uint16_t, kMaxLayoutFields> fieldsAsSent(const Frame& frame);

// Every reading whose layout fits `body` (slave and PDU), requests first;
// none when it cannot be a frame of the table. frameBytes() of each gives
// `body` back.
std::vector<Frame> readFrame(std::span<const std::uint8_t> body);

// The words of a Words reading (or of the data of any reading), high byte
// first; an odd last byte is left out.
std::vector<std::uint16_t> dataWords(std::span<const std::uint8_t> data);

// The sub-requests and sub-replies of 20 and 21, and the objects of 43/14,
// as read from a reading's data (which readFrame has checked they fill).
struct FileRecord {
  std::uint8_t referenceType = 0;
  std::uint16_t file = 0;
  std::uint16_t record = 0;
  std::uint16_t length = 0;             // words (20's and 21's requests)
  std::span<const std::uint8_t> words;  // the record's data (21, and 20's replies)
};
std::vector<FileRecord> fileRecords(const Frame& frame);

struct DeviceObject {
  std::uint8_t id = 0;
  std::span<const std::uint8_t> value;
};
std::vector<DeviceObject> deviceObjects(const Frame& frame);

// Why `body` has no reading, when readFrame gives none.
struct Unreadable {
  enum class Reason {
    TooShort,         // fewer than the slave and the function
    UnknownFunction,  // a code the table does not hold
    OtherMeiType,     // 43 with a MEI type the table does not know (`found`)
    ExceptionLength,  // an exception reply of another length than 3 (slave, code, exception)
    Length,           // no layout fits; `lengths` tells what each reading would take
  };
  Reason reason = Reason::TooShort;
  std::uint8_t function = 0;
  std::uint16_t found = 0;
  FrameLengths lengths;  // of the PDU, for Length
};
Unreadable unreadable(std::span<const std::uint8_t> body);

// What in a reading goes beyond the protocol, or is worth knowing about
// it, each with the values that say it.
struct Remark {
  enum class Code {
    OutOfRange,          // `field` is `value`, outside `low`..`high`
    CountDisagrees,      // the data is `value` bytes; `field` asks for `high` (exactly)
    PastLastAddress,     // `field` (an address) plus the count `value` goes past 65535
    CoilValue,           // 5's value is not 0xFF00 nor 0x0000
    UnknownException,    // exception code `value` is not the protocol's
    BroadcastNoReply,    // a request to slave 0: no reply follows
    BroadcastRead,       // a request to slave 0 of a function that reads: no answer ever
    ReplyFromBroadcast,  // a reply claiming to come from slave 0
    ReservedSlave,       // slave `value` is in 248..255
    ReferenceType,       // file sub-request `low` (from 1) has reference type `value`, not 6
    RecordNumber,        // file sub-request `low` has record `value`, above 9999
    SubFunctionUnknown,  // 8's sub-function `value` is not the protocol's
  };
  Code code = Code::OutOfRange;
  FieldId field = FieldId::None;
  std::uint32_t value = 0;
  std::uint32_t low = 0;
  std::uint32_t high = 0;

  bool operator==(const Remark&) const = default;
};
std::vector<Remark> protocolRemarks(const Frame& frame);

// 8's sub-functions the protocol defines (0 to 4, 10 to 18, 20).
bool knownSubFunction(std::uint16_t subFunction);
// True for an exception code the protocol defines (1 to 6, 8, 10, 11).
bool knownExceptionCode(std::uint8_t code);

}  // namespace modbus
