// The frame reader: any bytes. Every reading it gives is rebuilt to the
// same bytes, is described without fault, and a frame with no reading has
// a reason; a request built from any fields reads back as itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modbus/modbus.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> body(data, size);
  const std::vector<modbus::Frame> readings = modbus::readFrame(body);
  for (const modbus::Frame& reading : readings) {
    const std::vector<std::uint8_t> rebuilt = modbus::frameBytes(reading);
    FUZZ_REQUIRE(rebuilt.size() == size && std::equal(rebuilt.begin(), rebuilt.end(), data));
    FUZZ_REQUIRE(!modbus::describe(reading).empty());
  }
  if (readings.empty()) FUZZ_REQUIRE(!modbus::unreadableReason(body).empty());

  // The other way: fields taken from the input, built, then read back.
  if (size >= 6) {
    modbus::Frame request;
    request.slave = data[0];
    static constexpr std::uint8_t kFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16};
    request.function = kFunctions[data[1] % 8];
    request.address = static_cast<std::uint16_t>(data[2] << 8U | data[3]);
    request.quantity = static_cast<std::uint16_t>(data[4] << 8U | data[5]);
    if (request.function == 15 || request.function == 16) {
      const std::size_t count = std::min<std::size_t>(size - 6, 246);
      request.data.assign(data + 6, data + 6 + (request.function == 16 ? count / 2 * 2 : count));
    }
    const std::vector<std::uint8_t> bytes = modbus::frameBytes(request);
    const std::vector<modbus::Frame> back = modbus::readFrame(bytes);
    FUZZ_REQUIRE(!back.empty() && back.front() == request);
  }
  return 0;
}
