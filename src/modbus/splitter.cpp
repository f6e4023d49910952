#include "modbus/splitter.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "modbus/crc16.hpp"
#include "modbus/framing.hpp"
#include "modbus/receiver.hpp"

namespace modbus {

namespace {

// The longest RTU frame: the slave, 253 bytes of PDU, the CRC.
constexpr std::size_t kMaxRtuFrame = 256;
// The window is cut back once this much of it has been handed out.
constexpr std::size_t kCompactAt = std::size_t{64} * 1024;
// A frame is confirmed by the start of the next one: room for two frames
// of any framing after the current place.
constexpr std::size_t kLookahead = std::size_t{2} * 520;

// The function codes a frame may carry: those of the table, and their
// exceptions. A byte of noise in that place is rejected at one look-up,
// before any length is read; and an exception reply of a function the
// table does not know is taken for noise, which guards a resynchronisation
// against five random bytes whose CRC matches.
class FrameStarts {
public:
  FrameStarts() {
    for (unsigned code = 0; code < 256; ++code) {
      known_[code] = findFunction(static_cast<std::uint8_t>(code & ~unsigned{kExceptionBit})) != nullptr;
    }
  }
  bool known(std::uint8_t function) const { return known_[function]; }

private:
  std::array<bool, 256> known_{};
};

const FrameStarts& frameStarts() {
  static const FrameStarts starts;
  return starts;
}

// True when a PDU (delimited by its framing) has the length one reading gives.
bool pduFits(std::span<const std::uint8_t> pdu, const FrameLength& length) {
  return (length.status == FrameLength::Status::Complete && length.bytes == pdu.size()) ||
         length.status == FrameLength::Status::Open;
}

// The CRC of the first bytes of a place, for the lengths its readings
// give: each is carried on from the last one asked when it is longer, so
// the bytes of a request reading that failed are not worked through again
// for the reply reading after it, nor a length that both readings give.
class PrefixCrc {
public:
  explicit PrefixCrc(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // True when the first `length` bytes end in their CRC.
  bool correctAt(std::size_t length) {
    if (length < done_) {
      crc_ = kCrcStart;
      done_ = 0;
    }
    crc_ = crc16Continue(crc_, bytes_.subspan(done_, length - done_));
    done_ = length;
    return crc_ == 0;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t done_ = 0;
  unsigned crc_ = kCrcStart;
};

}  // namespace

FrameSplitter::FrameSplitter(Framing framing, Sink sink, double characterMicros)
    : framing_(framing), sink_(std::move(sink)), characterMicros_(characterMicros) {}

void FrameSplitter::feed(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> micros) {
  // In pieces, so that the window never holds more than a piece beyond
  // what is being looked at.
  constexpr std::size_t kPiece = std::size_t{64} * 1024;
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    const std::span<const std::uint8_t> piece = bytes.subspan(done, std::min(kPiece, bytes.size() - done));
    if (micros && done == 0) marks_.push_back({base_ + window_.size(), *micros});
    window_.insert(window_.end(), piece.begin(), piece.end());
    split(false);
    compact();
  }
}

void FrameSplitter::finish() {
  split(true);
  flushNoise();
  window_.clear();
  at_ = 0;
}

std::optional<FrameSplitter::Found> FrameSplitter::frameAt(std::size_t at, bool final) const {
  switch (framing_) {
    case Framing::Rtu:
      return rtuFrameAt(at, final);
    case Framing::Ascii:
      return asciiFrameAt(at, final);
    case Framing::Tcp:
      return tcpFrameAt(at, final);
  }
  return Found{};
}

std::optional<FrameSplitter::Found> FrameSplitter::rtuFrameAt(std::size_t at, bool final) const {
  const std::span<const std::uint8_t> rest =
      std::span(window_).subspan(at, std::min(window_.size() - at, kMaxRtuFrame));
  if (rest.size() >= 2 && !frameStarts().known(rest[1])) return Found{};
  const FrameLengths lengths = frameLengths(rest, Framing::Rtu);
  Found found;
  bool pending = false;
  PrefixCrc prefixCrc(rest);
  // The shorter reading first. Of two readings that are both right, the
  // shorter is the frame: a stream fed in pieces reaches the shorter one
  // first and does not wait for the longer, so the whole stream must
  // choose it too. And the longer one's CRC carries on from the shorter's.
  // A loop rather than a function for each: `found` stays in registers.
  const bool replyFirst = lengths.reply.bytes < lengths.request.bytes;
  for (const bool request : {!replyFirst, replyFirst}) {
    const FrameLength& length = request ? lengths.request : lengths.reply;
    std::size_t end = 0;  // where the reading ends with a right CRC; 0 if it does not
    switch (length.status) {
      case FrameLength::Status::Complete:
        if (length.bytes > kMaxRtuFrame) break;
        if (length.bytes > rest.size()) {
          pending = pending || !final;
          break;
        }
        // Once one reading is confirmed, a longer one is neither taken nor
        // reported, so its CRC is not worked out.
        if (found.length != 0 && length.bytes > found.length) break;
        // A length the other reading confirmed is not checked again.
        if (found.length != length.bytes && (length.bytes < 4 || !prefixCrc.correctAt(length.bytes))) {
          found.wrongCheckLength = std::max(found.wrongCheckLength, length.bytes);
          break;
        }
        end = length.bytes;
        break;
      case FrameLength::Status::NeedMore:
        // Beyond the longest frame there is nothing more to wait for.
        pending = pending || (!final && rest.size() < kMaxRtuFrame);
        break;
      case FrameLength::Status::Open: {
        // Only its CRC tells where it ends: the first place it is right,
        // found with one running CRC over the bytes (up to a frame already
        // confirmed, which a longer one would lose to).
        const std::size_t least = std::max<std::size_t>(length.bytes, 4);
        const std::size_t last = found.length != 0 ? found.length : rest.size();
        unsigned crc = kCrcStart;
        for (std::size_t count = 1; count <= last && end == 0; ++count) {
          crc = (crc >> 8U) ^ detail::kCrcTables[0][(crc ^ rest[count - 1]) & 0xFFU];
          if (count >= least && crc == 0) end = count;
        }
        if (end == 0) pending = pending || (!final && rest.size() < kMaxRtuFrame);
        break;
      }
      case FrameLength::Status::NotAFrame:
        break;
    }
    if (end == 0) continue;
    if (found.length == 0 || end < found.length) found = Found{end, false, false, found.wrongCheckLength};
    (request ? found.asRequest : found.asReply) = true;
  }
  // A reading still coming would be longer than one that is right here.
  if (found.length != 0) return found;
  if (pending) return std::nullopt;
  return found;
}

std::optional<FrameSplitter::Found> FrameSplitter::asciiFrameAt(std::size_t at, bool final) const {
  const std::span<const std::uint8_t> rest =
      std::span(window_).subspan(at, std::min(window_.size() - at, kMaxFrameBytes));
  const FrameLength length = frameLengths(rest, Framing::Ascii).request;
  Found found;
  if (length.status == FrameLength::Status::NeedMore) {
    if (!final) return std::nullopt;
    return found;
  }
  if (length.status != FrameLength::Status::Complete) return found;
  const FramedReading reading = readFramed(rest.first(length.bytes), Framing::Ascii);
  if (!reading.ok()) return found;
  if (!reading.checkCorrect()) {
    found.wrongCheckLength = length.bytes;
    return found;
  }
  const std::span<const std::uint8_t> pdu = std::span(reading.body).subspan(1);
  found.asRequest = pduFits(pdu, pduLengths(pdu).request);
  found.asReply = pduFits(pdu, pduLengths(pdu).reply);
  found.length = length.bytes;
  return found;
}

std::optional<FrameSplitter::Found> FrameSplitter::tcpFrameAt(std::size_t at, bool final) const {
  const std::span<const std::uint8_t> rest = std::span(window_).subspan(at, std::min(window_.size() - at, kLookahead));
  const FrameLength length = frameLengths(rest, Framing::Tcp).request;
  Found found;
  if (length.status == FrameLength::Status::NeedMore ||
      (length.status == FrameLength::Status::Complete && length.bytes > rest.size())) {
    if (!final) return std::nullopt;
    return found;
  }
  if (length.status != FrameLength::Status::Complete) return found;
  // The MBAP header has no check: the PDU's own length confirms it.
  const std::span<const std::uint8_t> pdu = rest.subspan(kMbapSize, length.bytes - kMbapSize);
  const FrameLengths fits = pduLengths(pdu);
  found.asRequest = pduFits(pdu, fits.request);
  found.asReply = pduFits(pdu, fits.reply);
  if (found.asRequest || found.asReply) found.length = length.bytes;
  return found;
}

void FrameSplitter::split(bool final) {
  for (;;) {
    const std::size_t left = window_.size() - at_;
    if (left == 0) return;
    if (framing_ == Framing::Ascii && window_[at_] != ':') {
      // Everything up to the next ':' is noise.
      const auto* colon = static_cast<const std::uint8_t*>(std::memchr(window_.data() + at_, ':', left));
      const std::size_t skip = colon == nullptr ? left : static_cast<std::size_t>(colon - (window_.data() + at_));
      if (noiseCount_ == 0) noiseStart_ = base_ + at_;
      noiseCount_ += skip;
      synced_ = false;
      at_ += skip;
      continue;
    }
    const std::optional<Found> found = frameAt(at_, final);
    if (!found) return;
    if (found->length != 0) {
      emitFrame(Piece::Kind::Frame, *found, found->length);
      continue;
    }
    if (found->wrongCheckLength != 0 && framing_ == Framing::Ascii) {
      // ':' and CR LF delimit it already.
      emitFrame(Piece::Kind::WrongCheck, *found, found->wrongCheckLength);
      continue;
    }
    if (found->wrongCheckLength != 0 && synced_) {
      // Between frames, a frame of the right length whose check is wrong
      // is one when the next frame starts right after it.
      const std::size_t next = at_ + found->wrongCheckLength;
      bool confirmed = next == window_.size() && final;
      if (next < window_.size()) {
        const std::optional<Found> after = frameAt(next, final);
        if (!after) return;
        confirmed = after->length != 0;
      } else if (!final) {
        return;
      }
      if (confirmed) {
        emitFrame(Piece::Kind::WrongCheck, *found, found->wrongCheckLength);
        continue;
      }
    }
    if (noiseCount_ == 0) noiseStart_ = base_ + at_;
    ++noiseCount_;
    synced_ = false;
    ++at_;
  }
}

void FrameSplitter::emitFrame(Piece::Kind kind, const Found& found, std::size_t length) {
  flushNoise();
  Piece piece;
  piece.kind = kind;
  piece.offset = base_ + at_;
  piece.bytes = std::span(window_).subspan(at_, length);
  piece.count = length;
  piece.asRequest = found.asRequest;
  piece.asReply = found.asReply;
  if (!marks_.empty()) {
    // The chunk the first byte came in, and the silences between the
    // chunks the frame spans.
    const std::uint64_t first = piece.offset;
    const std::uint64_t end = first + length;
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), first,
                                 [](std::uint64_t offset, const Mark& m) { return offset < m.offset; });
    if (mark != marks_.begin()) {
      piece.micros = std::prev(mark)->micros;
      for (auto m = mark; m != marks_.end() && m->offset < end; ++m) {
        // A chunk's time is when its last byte came: its bytes took their
        // time on the line before it.
        const auto previous = std::prev(m);
        const std::uint64_t chunkEnd = std::next(m) != marks_.end() ? std::next(m)->offset : base_ + window_.size();
        const double onLine = characterMicros_ * static_cast<double>(chunkEnd - m->offset);
        // A clock that went back makes no silence.
        if (m->micros < previous->micros) continue;
        const double since = static_cast<double>(m->micros - previous->micros);
        if (since - onLine > static_cast<double>(piece.longestGapMicros))
          piece.longestGapMicros = static_cast<std::uint64_t>(since - onLine);
      }
    }
  }
  sink_(piece);
  at_ += length;
  synced_ = true;
}

void FrameSplitter::flushNoise() {
  if (noiseCount_ == 0) return;
  Piece piece;
  piece.kind = Piece::Kind::Noise;
  piece.offset = noiseStart_;
  piece.count = noiseCount_;
  noiseCount_ = 0;
  sink_(piece);
}

void FrameSplitter::compact() {
  if (at_ < kCompactAt) return;
  window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(at_));
  base_ += at_;
  at_ = 0;
  // Keep the mark of the chunk the next byte is in, and those after it.
  auto keep = std::upper_bound(marks_.begin(), marks_.end(), base_,
                               [](std::uint64_t offset, const Mark& m) { return offset < m.offset; });
  if (keep != marks_.begin()) --keep;
  marks_.erase(marks_.begin(), keep);
}

}  // namespace modbus
