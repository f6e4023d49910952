// --crc, --check, --decode and --to: the answer to each frame, in the
// framing chosen or recognised, for frames given as arguments and for the
// lines of standard input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/answers.hpp"
#include "cli/frame_words.hpp"
#include "modbus/framing.hpp"

namespace cli {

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

// An operand or a line that starts with ':' is an ASCII frame's characters.
bool isAsciiText(std::string_view text);

// The status of the answer (0, 1 for a wrong CRC or LRC, 2 for input that
// is no frame) and, for a fault that belongs on standard error, its message.
struct Answer {
  int status = 0;
  std::string fault;
};

// `frame.bytes` has room for two more bytes after its end (the CRC that
// --crc adds in place).
Answer answerFrame(const AnswerOptions& options, TypedFrame frame, OutputBuffer& out);

// The frame that the operands give, its bytes (or characters) in
// `storage` with room for two more; nothing, with the mistake reported and
// `status` set, when they give none.
std::optional<TypedFrame> frameOfArguments(const Streams& io, Mode mode, std::span<const std::string> arguments,
                                           std::vector<std::uint8_t>& storage, int& status);

// Answers the frame that the arguments give.
int runOnArguments(const Streams& io, const AnswerOptions& options, std::span<const std::string> arguments);

// One frame per line of standard input, one answer per frame.
int runOnInput(const Streams& io, const AnswerOptions& options);

}  // namespace cli
