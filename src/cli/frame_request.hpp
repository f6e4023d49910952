// --frame: the request that the operands describe (ESCLAVE FONCTION, then
// the fields of the function's request in the order it carries them, then
// its values), built and answered.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/frame_answers.hpp"
#include "modbus/modbus.hpp"
#include "modbus/values.hpp"

namespace cli {

struct RequestOptions {
  // Every address operand is a register reference (40001).
  bool references = false;
  // The values written (6, 16, 23) are of this type.
  std::optional<modbus::ValueFormat> format;
};

// The request, or the message refusing the operands.
struct BuiltRequest {
  modbus::Frame frame;
  std::string fault;
};
BuiltRequest buildRequest(std::span<const std::string> operands, const RequestOptions& options);

// The words a typed value is written as, or nothing when the text is no
// value of the type.
std::optional<std::vector<std::uint16_t>> typedWords(std::string_view text, const modbus::ValueFormat& format);

// The format --as names ("float32:CDAB"), or nothing.
std::optional<modbus::ValueFormat> parseFormat(std::string_view text);

// Answers --frame with `operands` on `io.out`, in the framing and the form
// (--raw) of `answer`; returns the exit status.
int runFrame(const Streams& io, std::span<const std::string> operands, const RequestOptions& request,
             const AnswerOptions& answer);

}  // namespace cli
