// The frame reader and the framings: any bytes. Every reading is rebuilt
// to the same bytes and described without fault, and a body with no
// reading has a reason; in every framing a frame read back re-encodes to
// itself; the length told from a frame's first bytes is the length of
// each reading; a request of fixed fields built from any values reads
// back as itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "cli/frame_words.hpp"
#include "fuzz_check.hpp"
#include "modbus/framing.hpp"
#include "modbus/functions.hpp"
#include "modbus/modbus.hpp"

namespace {

using modbus::Framing;

// Views of every kind of value, made at the first use.
const cli::WordViews& everyView() {
  static const cli::WordViews views{{{modbus::ValueType::Float32, modbus::WordOrder::Cdab},
                                     {modbus::ValueType::Float64, modbus::WordOrder::Dcba},
                                     {modbus::ValueType::Int16},
                                     {modbus::ValueType::Text, modbus::WordOrder::Badc}}};
  return views;
}

void checkReadings(std::span<const std::uint8_t> body) {
  const std::vector<modbus::Frame> readings = modbus::readFrame(body);
  const modbus::FrameLengths lengths = modbus::frameLengths(modbus::encodeFrame(body, Framing::Rtu), Framing::Rtu);
  for (const modbus::Frame& reading : readings) {
    const std::vector<std::uint8_t> rebuilt = modbus::frameBytes(reading);
    FUZZ_REQUIRE(std::equal(rebuilt.begin(), rebuilt.end(), body.begin(), body.end()));
    FUZZ_REQUIRE(!cli::describe(reading, everyView()).empty());
    // The length the splitter would tell is this frame's.
    const modbus::FrameLength length = reading.kind == modbus::Frame::Kind::Request ? lengths.request : lengths.reply;
    FUZZ_REQUIRE(length.status == modbus::FrameLength::Status::Open ||
                 (length.status == modbus::FrameLength::Status::Complete && length.bytes == body.size() + 2));
  }
  if (readings.empty()) FUZZ_REQUIRE(!cli::unreadableReason(body, 2).empty());
}

void checkFramings(std::span<const std::uint8_t> frame) {
  for (const Framing framing : {Framing::Rtu, Framing::Ascii, Framing::Tcp}) {
    const modbus::FramedReading reading = modbus::readFramed(frame, framing);
    if (!reading.ok() || !reading.checkCorrect()) continue;
    const std::vector<std::uint8_t> again = modbus::encodeFrame(reading.body, framing, reading.transaction);
    const modbus::FramedReading back = modbus::readFramed(again, framing);
    FUZZ_REQUIRE(back.ok() && back.checkCorrect() && back.body == reading.body);
    // The whole frame is complete at its size whenever it is complete.
    const modbus::FrameLengths lengths = modbus::frameLengths(again, framing);
    if (framing != Framing::Rtu) FUZZ_REQUIRE(lengths.request.bytes == again.size());
  }
}

void checkFixedRequests(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  const auto functions = modbus::functionLayouts();
  const modbus::FunctionLayout& function = functions[data[1] % functions.size()];
  if (function.request.data != modbus::DataKind::Empty) return;
  std::vector<std::uint16_t> fields;
  std::size_t at = 2;
  for (const modbus::Field& field : function.request.fieldList()) {
    std::uint16_t value = static_cast<std::uint16_t>(data[at] << 8U | data[at + 1]);
    at += 2;
    if (field.kind == modbus::FieldKind::Byte) value = field.min == field.max ? field.min : value & 0xFFU;
    fields.push_back(value);
  }
  const modbus::Frame request = modbus::makeFrame(modbus::Frame::Kind::Request, data[0], function.code, fields);
  const std::vector<modbus::Frame> back = modbus::readFrame(modbus::frameBytes(request));
  FUZZ_REQUIRE(std::find(back.begin(), back.end(), request) != back.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  checkReadings(bytes);
  checkFramings(bytes);
  checkFixedRequests(data, size);
  return 0;
}
