// The answer of --crc, --check, --decode and --to for one frame, in the
// framing chosen or recognised.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cli/frame_words.hpp"
#include "streams/streams.hpp"
#include "modbus/functions.hpp"

namespace cli {

enum class Mode { None, Frame, Crc, Check, Decode, To, Timing };

struct AnswerOptions {
  Mode mode = Mode::None;
  // The framing given by --rtu, --ascii or --tcp; none: RTU for --crc and
  // --check, recognised for --decode and --to.
  std::optional<modbus::Framing> framing;
  modbus::Framing to = modbus::Framing::Rtu;
  std::uint16_t transaction = 1;
  bool raw = false;
  WordViews views;
};

// A frame as typed: bytes, or the characters of an ASCII frame (a text
// that starts with ':').
struct TypedFrame {
  std::span<std::uint8_t> bytes;
  bool ascii = false;
};

// The status of the answer (0, 1 for a wrong CRC or LRC, 2 for input that
// is no frame) and, for a fault that belongs on standard error, its message.
struct Answer {
  int status = 0;
  std::string fault;
};

// `frame.bytes` has room for two more bytes after its end (the CRC that
// --crc adds in place).
Answer answerFrame(const AnswerOptions& options, TypedFrame frame, OutputBuffer& out);

// Writes a frame as the answer: hexadecimal pairs and a line end, or its
// bytes (--raw); an ASCII frame as its characters, its CR LF ending it.
void writeFramed(std::span<const std::uint8_t> bytes, modbus::Framing framing, bool raw, OutputBuffer& out);

}  // namespace cli
