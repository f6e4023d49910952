#include "cli/split.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "cli/capture.hpp"
#include "cli/decode_text.hpp"
#include "cli/frame_text.hpp"
#include "cli/frame_words.hpp"
#include "modbus/framing.hpp"
#include "modbus/modbus.hpp"
#include "modbus/splitter.hpp"
#include "cli/answers.hpp"
#include "streams/stream_io.hpp"
#include "streams/streams.hpp"

namespace cli {

namespace {

using Piece = modbus::FrameSplitter::Piece;

// The end of a correct frame's line: its check and its one-line reading
// (kind and function), "  CRC correct  requ\xc3\xaate, fonction 3 (...)". Made once
// per function code and kind: most captures hold few.
class ShortReadings {
public:
  explicit ShortReadings(std::string_view check) : check_(check) {}

  const std::string& of(std::span<const std::uint8_t> body, bool asRequest, bool asReply) {
    const std::uint8_t function = body.size() >= 2 ? body[1] : 0;
    const std::size_t kind = (asRequest ? 1U : 0U) | (asReply ? 2U : 0U);
    std::string& text = cache_[std::size_t{function} * 4 + kind];
    if (!text.empty()) return text;
    text = "  " + std::string(check_) + "  ";
    if ((function & modbus::kExceptionBit) != 0) {
      const auto code = static_cast<std::uint8_t>(function & ~modbus::kExceptionBit);
      text += "exception de la fonction " + std::to_string(code);
      if (const char* name = functionName(code); name != nullptr && *name != '\0')
        text += std::string(" (") + name + ")";
    } else {
      text += kind == 3   ? "requ\xc3\xaate ou r\xc3\xa9ponse"
              : kind == 1 ? "requ\xc3\xaate"
              : kind == 2 ? "r\xc3\xa9ponse"
                          : "trame";
      text += ", fonction " + std::to_string(function);
      if (const char* name = functionName(function); name != nullptr && *name != '\0')
        text += std::string(" (") + name + ")";
    }
    text = streams::textForPeople(text);
    return text;
  }

private:
  std::string_view check_;
  std::array<std::string, std::size_t{256} * 4> cache_;
};

class Printer {
public:
  Printer(const Streams& io, const SplitOptions& options, const FrameReading& reading)
      : options_(options),
        reading_(reading),
        out_(io.out),
        timing_(modbus::lineTiming(options.serial)),
        namedGapMicros_(static_cast<std::uint64_t>(timing_.t15Micros)),
        framing_(std::string(framingName(options.framing)) + "  "),
        wrongCheck_(options.framing == modbus::Framing::Tcp     ? "  MBAP incorrect"
                    : options.framing == modbus::Framing::Ascii ? "  LRC incorrect"
                                                                : "  CRC incorrect"),
        shortReadings_(options.framing == modbus::Framing::Tcp     ? "MBAP correct"
                       : options.framing == modbus::Framing::Ascii ? "LRC correct"
                                                                   : "CRC correct") {}

  // One piece of the stream of direction `direction` (0 without).
  void print(const Piece& piece, char direction) {
    const bool frame = piece.kind != Piece::Kind::Noise;
    const bool correct = piece.kind == Piece::Kind::Frame;
    if (!correct) wrong_ = true;
    const std::span<const std::uint8_t> body = frame ? bodyOf(piece) : std::span<const std::uint8_t>();
    const std::string_view tail =
        correct ? std::string_view(shortReadings_.of(body, piece.asRequest, piece.asReply)) : wrongCheck_;
    // A frame's whole line in one piece of the buffer: offset, direction,
    // time, framing, bytes, check and reading, line end.
    char* line = out_.reserve(kHeadRoom + framing_.size() + 3 * piece.bytes.size() + tail.size() + 1);
    line = std::to_chars(line, line + 20, piece.offset).ptr;
    *line++ = ' ';
    *line++ = ' ';
    if (direction != 0) {
      *line++ = direction;
      *line++ = ' ';
    }
    if (!frame) {
      out_.commit(line);
      out_.appendText("octets hors trame : " + std::to_string(piece.count) + "\n");
      return;
    }
    if (piece.micros) {
      // The time of day of its first byte, as the capture wrote it.
      const std::uint64_t ofDay = *piece.micros % (std::uint64_t{86400} * 1000000U);
      line += std::snprintf(line, kTimeRoom, "%02u:%02u:%02u.%06u  ", static_cast<unsigned>(ofDay / 3600000000U),
                            static_cast<unsigned>(ofDay / 60000000U % 60), static_cast<unsigned>(ofDay / 1000000U % 60),
                            static_cast<unsigned>(ofDay % 1000000U));
    }
    line = std::copy(framing_.begin(), framing_.end(), line);
    line = formatBytes(piece.bytes, line);
    line = std::copy(tail.begin(), tail.end(), line);
    if (piece.longestGapMicros > namedGapMicros_) {
      out_.commit(line);
      const bool overT35 = static_cast<double>(piece.longestGapMicros) > timing_.t35Micros;
      out_.appendText("  silence de " + millisecondsText(piece.longestGapMicros) + " ms dans la trame" +
                      (overT35 ? ", plus long que t3,5" : ", plus long que t1,5"));
      line = out_.reserve(1);
    }
    *line++ = '\n';
    out_.commit(line);
    if (options_.decode && correct) {
      for (const std::string& text : reading_(body, piece.asRequest, piece.asReply)) {
        out_.appendText(text);
        out_.append("\n");
      }
    }
  }

  OutputBuffer& out() { return out_; }
  bool wrong() const { return wrong_; }

  double characterMicros() const { return timing_.characterMicros; }

private:
  // Room before the framing: the offset (20 digits at most), the
  // direction and the time of day with their blanks.
  static constexpr std::size_t kTimeRoom = 24;
  static constexpr std::size_t kHeadRoom = 20 + 4 + kTimeRoom;

  // The slave and the PDU of a frame the splitter found: without its CRC
  // (RTU) or MBAP header (TCP), or read from its characters (ASCII).
  std::span<const std::uint8_t> bodyOf(const Piece& piece) {
    switch (options_.framing) {
      case modbus::Framing::Rtu:
        return piece.bytes.first(piece.bytes.size() - 2);
      case modbus::Framing::Tcp:
        return piece.bytes.subspan(modbus::kMbapSize - 1);
      case modbus::Framing::Ascii:
        break;
    }
    asciiBody_ = modbus::readFramed(piece.bytes, options_.framing).body;
    return asciiBody_;
  }

  const SplitOptions& options_;
  const FrameReading& reading_;
  OutputBuffer out_;
  modbus::LineTiming timing_;
  const std::uint64_t namedGapMicros_;  // a silence in a frame longer than this is named: t1.5
  const std::string framing_;           // "RTU  "
  const std::string_view wrongCheck_;   // "  CRC incorrect"
  ShortReadings shortReadings_;
  std::vector<std::uint8_t> asciiBody_;
  bool wrong_ = false;
};

// The input, read in large pieces: a file, or standard input.
class Input {
public:
  Input(const Streams& io, const std::string& name) : io_(io) {
    if (!name.empty() && name != "-") {
      file_ = std::fopen(name.c_str(), "rb");
      if (file_ == nullptr) error_ = errno;
    }
  }
  ~Input() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  int openError() const { return error_; }
  // The count read, 0 at the end, -1 on failure (errno).
  long read(char* buffer, std::size_t size) {
    if (file_ == nullptr) return streams::readIn(io_.in, buffer, size);
    const std::size_t count = std::fread(buffer, 1, size, file_);
    if (count == 0 && std::ferror(file_) != 0) return -1;
    return static_cast<long>(count);
  }

private:
  const Streams& io_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

// Splits one input; false when it could not be read (reported).
bool splitInput(const Streams& io, const SplitOptions& options, const std::string& name, Printer& printer) {
  const std::string shownName = name.empty() || name == "-" ? std::string(
                                                                  "l'entr\xc3\xa9"
                                                                  "e standard")
                                                            : "\xc2\xab " + safeForMessage(name) + " \xc2\xbb";
  Input input(io, name);
  if (input.openError() != 0) {
    printer.out().flush();
    message(io, "--split, " + shownName + " : " + std::strerror(input.openError()));
    return false;
  }
  // One splitter for each direction of a socat log ('>' then '<'), one for the rest.
  std::array<std::unique_ptr<modbus::FrameSplitter>, 3> splitters;
  auto splitterFor = [&](char direction) -> modbus::FrameSplitter& {
    const std::size_t index = direction == '>' ? 1 : direction == '<' ? 2 : 0;
    if (!splitters[index]) {
      splitters[index] = std::make_unique<modbus::FrameSplitter>(
          options.framing, [&printer, direction](const Piece& piece) { printer.print(piece, direction); },
          printer.characterMicros());
    }
    return *splitters[index];
  };
  CaptureText text(
      [&](const CaptureText::Chunk& chunk) { splitterFor(chunk.direction).feed(chunk.bytes, chunk.micros); });
  // As much as the splitter takes at a time: the bytes read are still in
  // the processor's cache when they are copied into its window (a buffer
  // four times as large made the split of a clean capture an eighth slower).
  std::vector<char> buffer(std::size_t{64} * 1024);
  bool readable = true;
  for (;;) {
    // What is split so far is written before a read that may wait: a
    // capture piped in as it is made shows each frame once it is complete.
    if (!printer.out().flush()) return true;
    const long count = input.read(buffer.data(), buffer.size());
    if (count < 0) {
      printer.out().flush();
      message(io, "--split, " + shownName + " : " + std::strerror(errno));
      readable = false;
      break;
    }
    if (count == 0) break;
    const std::span<const char> piece(buffer.data(), static_cast<std::size_t>(count));
    if (options.binary) {
      splitterFor(0).feed(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
    } else if (!text.feed(std::string_view(piece.data(), piece.size()))) {
      break;
    }
    if (printer.out().failed()) return true;
  }
  if (!options.binary && readable && !text.finish()) readable = false;
  if (!options.binary && !text.error().empty()) {
    printer.out().flush();
    message(io, "--split, " + shownName + ", " + text.error());
    readable = false;
  }
  for (const auto& splitter : splitters) {
    if (splitter) splitter->finish();
  }
  return readable;
}

}  // namespace

int runSplit(const Streams& io, const SplitOptions& options, const FrameReading& reading) {
  Printer printer(io, options, reading);
  bool readable = true;
  const std::vector<std::string> inputs = options.files.empty() ? std::vector<std::string>{""} : options.files;
  for (const std::string& name : inputs) {
    if (inputs.size() > 1) printer.out().appendText("Fichier " + safeForMessage(name) + " :\n");
    readable = splitInput(io, options, name, printer) && readable;
  }
  if (!printer.out().flush()) return writeFailure(io, printer.out().error());
  if (!readable) return kStatusBadInput;
  return printer.wrong() ? kStatusCheckFailed : kStatusOk;
}

}  // namespace cli
