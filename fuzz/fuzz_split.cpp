// The splitter and the capture reader: any bytes, in any framing, fed in
// pieces cut where the input says. The pieces cover every byte once, in
// order; each frame passes its own check; the pieces do not depend on how
// the stream was cut; the window stays bounded. The same bytes read as a
// capture's text never break the reader.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cli/capture.hpp"
#include "fuzz_check.hpp"
#include "modbus/crc16.hpp"
#include "modbus/framing.hpp"
#include "modbus/splitter.hpp"

namespace {

struct Seen {
  modbus::FrameSplitter::Piece::Kind kind;
  std::uint64_t offset;
  std::uint64_t count;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> split(std::span<const std::uint8_t> stream, modbus::Framing framing, std::size_t piece) {
  std::vector<Seen> seen;
  std::uint64_t next = 0;
  modbus::FrameSplitter splitter(framing, [&](const modbus::FrameSplitter::Piece& p) {
    FUZZ_REQUIRE(p.offset == next && p.count > 0);
    next += p.count;
    if (p.kind == modbus::FrameSplitter::Piece::Kind::Frame) {
      FUZZ_REQUIRE(p.bytes.size() == p.count);
      const modbus::FramedReading reading = modbus::readFramed(p.bytes, framing);
      FUZZ_REQUIRE(reading.ok() && reading.checkCorrect());
      FUZZ_REQUIRE(framing != modbus::Framing::Rtu || modbus::crc16Modbus(p.bytes) == 0);
    }
    seen.push_back({p.kind, p.offset, p.count});
  });
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    splitter.feed(stream.subspan(at, std::min(piece, stream.size() - at)), at);
    FUZZ_REQUIRE(splitter.held() <= std::size_t{3} * 64 * 1024);
  }
  splitter.finish();
  FUZZ_REQUIRE(next == stream.size());
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto framing = static_cast<modbus::Framing>(data[0] % 3);
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  const std::vector<Seen> whole = split(stream, framing, stream.size() + 1);
  const std::size_t piece = 1 + data[0] / 3 % 17;
  FUZZ_REQUIRE(split(stream, framing, piece) == whole);

  std::size_t bytes = 0;
  cli::CaptureText text([&bytes](const cli::CaptureText::Chunk& chunk) { bytes += chunk.bytes.size(); });
  const std::string_view characters(reinterpret_cast<const char*>(stream.data()), stream.size());
  const bool read = text.feed(characters.substr(0, characters.size() / 2)) &&
                    text.feed(characters.substr(characters.size() / 2)) && text.finish();
  FUZZ_REQUIRE(read == text.error().empty());
  FUZZ_REQUIRE(bytes <= stream.size() / 2);
  return 0;
}
