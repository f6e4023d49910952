// The answer reader: any bytes arriving in any pieces at any times, in
// each framing. It never keeps more than the longest frame (nor more than
// the header of a TCP answer that announces more), every byte fed is kept
// or counted, and once complete its answer has the length its first bytes
// give.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.hpp"
#include "modbus/framing.hpp"
#include "modbus/functions.hpp"
#include "modbus/receiver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto framing = static_cast<modbus::Framing>(data[0] % 3);
  const std::size_t piece = 1 + data[1] % 13;
  modbus::AnswerReader reader(framing, 572.9, 859.4);
  std::uint64_t now = 0;
  std::size_t fed = 0;
  for (std::size_t at = 2; at < size; at += piece) {
    const std::span<const std::uint8_t> bytes(data + at, std::min(piece, size - at));
    now += std::uint64_t{100} * bytes[0];
    reader.feed(bytes, now);
    fed += bytes.size();
    FUZZ_REQUIRE(reader.answer().size() + reader.extra() == fed);
    FUZZ_REQUIRE(reader.answer().size() <= modbus::kMaxFrameBytes);
    FUZZ_REQUIRE(reader.gaps().size() <= modbus::kMaxFrameBytes);
    // A TCP header beyond the longest frame is all that is kept.
    FUZZ_REQUIRE(reader.mbapLengthOverLimit() == 0 || reader.answer().size() <= modbus::kMbapSize);
  }
  if (reader.complete()) {
    const modbus::FrameLength length = modbus::frameLengths(reader.answer(), framing).reply;
    FUZZ_REQUIRE(length.status == modbus::FrameLength::Status::Complete && length.bytes == reader.answer().size());
  }
  return 0;
}
