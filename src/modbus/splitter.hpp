// A captured stream of one direction cut into frames: each frame's length
// from its function code and counts (as a request and as a reply), then
// confirmed by its CRC (RTU), its CR LF and LRC (ASCII) or its MBAP header
// (TCP). Bytes that belong to no frame are handed out as noise, and the
// splitting starts again at the next place a whole, correct frame starts.
// The work per byte is bounded and the bytes are held in a window of a
// few frames, so a capture is split as a stream, however long it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "modbus/functions.hpp"

namespace modbus {

class FrameSplitter {
public:
  struct Piece {
    enum class Kind : std::uint8_t {
      Frame,       // a whole frame with a correct CRC or LRC (TCP: a whole MBAP frame)
      WrongCheck,  // a frame whose length fits, between frames, but whose CRC or LRC is wrong
      Noise        // bytes that belong to no frame
    };
    Kind kind = Kind::Noise;
    std::uint64_t offset = 0;             // of the first byte, in the stream fed
    std::span<const std::uint8_t> bytes;  // the frame (empty for noise)
    std::uint64_t count = 0;              // bytes, noise included
    bool asRequest = false;               // the readings its length fits
    bool asReply = false;
    // The moment of the first byte, when the bytes were fed with times.
    std::optional<std::uint64_t> micros;
    // The longest silence inside the frame, from the times fed.
    std::uint64_t longestGapMicros = 0;
  };
  using Sink = std::function<void(const Piece&)>;

  // `characterMicros`: a character's time on the line, taken off the
  // silences measured between chunks.
  FrameSplitter(Framing framing, Sink sink, double characterMicros = 0);

  // The next bytes of the stream, with the moment they were captured when
  // the capture says it. The pieces they complete go to the sink.
  void feed(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> micros = std::nullopt);
  // The end of the stream: what is left goes to the sink.
  void finish();

  // The bytes held now: never more than a window of a few frames beyond
  // the last piece fed.
  std::size_t held() const { return window_.size(); }

private:
  // A frame at `at` of the window: its length, and which readings fit; 0
  // when none; nullopt when more bytes are needed to tell.
  struct Found {
    std::size_t length = 0;
    bool asRequest = false;
    bool asReply = false;
    std::size_t wrongCheckLength = 0;  // a length that fits but whose check is wrong
  };
  std::optional<Found> frameAt(std::size_t at, bool final) const;
  std::optional<Found> rtuFrameAt(std::size_t at, bool final) const;
  std::optional<Found> asciiFrameAt(std::size_t at, bool final) const;
  std::optional<Found> tcpFrameAt(std::size_t at, bool final) const;
  void split(bool final);
  void emitFrame(Piece::Kind kind, const Found& found, std::size_t length);
  void flushNoise();
  void compact();

  struct Mark {
    std::uint64_t offset;
    std::uint64_t micros;
  };

  Framing framing_;
  Sink sink_;
  double characterMicros_;
  std::vector<std::uint8_t> window_;
  std::size_t at_ = 0;      // the first byte not yet handed out, in window_
  std::uint64_t base_ = 0;  // the stream offset of window_[0]
  std::uint64_t noiseStart_ = 0;
  std::uint64_t noiseCount_ = 0;
  bool synced_ = true;       // the last piece handed out was a frame (or nothing yet)
  std::vector<Mark> marks_;  // where each timed chunk starts
};

}  // namespace modbus
