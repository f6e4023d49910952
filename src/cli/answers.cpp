#include "cli/answers.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

#include "cli/frame_text.hpp"
#include "streams/messages.hpp"

namespace cli {

std::string_view modeName(Mode mode) {
  switch (mode) {
    case Mode::Frame:
      return "--frame";
    case Mode::Crc:
      return "--crc";
    case Mode::Check:
      return "--check";
    case Mode::Decode:
      return "--decode";
    case Mode::To:
      return "--to";
    case Mode::Timing:
      return "--timing";
    case Mode::None:
      break;
  }
  return "";
}

std::string inQuotes(std::string_view text) { return "\xc2\xab " + safeForMessage(text) + " \xc2\xbb"; }

std::string given(std::size_t count) { return std::to_string(count) + " donn\xc3\xa9" + (count > 1 ? "s" : ""); }

void message(const Streams& io, std::string_view line) { streams::writeMessage(line, io.err); }

int usageError(const Streams& io, std::string_view what) {
  message(io, what);
  streams::writeLine(kHelpHint, io.err);
  return kStatusBadInput;
}

// A reader that has gone away (EPIPE) took what it wanted, as `head`
// does: the end is quiet, as the standard tools' is, and only the status
// says that not all was written.
int writeFailure(const Streams& io, int error) {
  if (error == EPIPE) return kStatusWriteFailed;
  return streams::reportWriteFailure("sur la sortie standard", error, io.err);
}

int flushed(const Streams& io, OutputBuffer& out, int status) {
  if (!out.flush()) return writeFailure(io, out.error());
  return status;
}

namespace {

// Writes the bytes as formatBytes() does, and a line end, in pieces that
// each fit the buffer however many bytes there are; the line end goes in
// with the last piece (for no bytes, the only one).
void writeBytesLine(std::span<const std::uint8_t> bytes, OutputBuffer& out) {
  constexpr std::size_t kPiece = 1024;
  std::size_t at = 0;
  do {
    const std::span<const std::uint8_t> piece = bytes.subspan(at, std::min(kPiece, bytes.size() - at));
    // A blank between pieces, and formatBytes' room of 3 per byte and 1,
    // in which the line end fits.
    char* start = out.reserve(3 * piece.size() + 2);
    if (at != 0) *start++ = ' ';
    char* end = formatBytes(piece, start);
    at += piece.size();
    if (at == bytes.size()) *end++ = '\n';
    out.commit(end);
  } while (at < bytes.size());
}

}  // namespace

void writeFrame(std::span<const std::uint8_t> bytes, bool raw, OutputBuffer& out) {
  if (raw) {
    out.append(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    writeBytesLine(bytes, out);
  }
}

void writeFramed(std::span<const std::uint8_t> bytes, modbus::Framing framing, bool raw, OutputBuffer& out) {
  writeFrame(bytes, raw || framing == modbus::Framing::Ascii, out);
}

int printText(const Streams& io, std::string_view text) {
  OutputBuffer out(io.out);
  out.appendText(text);
  return flushed(io, out, kStatusOk);
}

}  // namespace cli
