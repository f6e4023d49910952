// --decode: a captured frame read back field by field in its framing, and
// the words of the framings that --check and --to share with it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cli/answers.hpp"
#include "cli/frame_answers.hpp"
#include "modbus/framing.hpp"

namespace cli {

// "RTU", "ASCII", "TCP".
const char* framingName(modbus::Framing framing);

// The frame as typed, read in `framing`. ASCII typed as bytes is read as
// the address, the PDU and the LRC byte.
modbus::FramedReading readTyped(TypedFrame frame, modbus::Framing framing);
// The same without the copy of the body, for --check.
modbus::FrameCheck checkTyped(TypedFrame frame, modbus::Framing framing);

// Why the frame breaks its framing, naming the byte or the character.
std::string faultText(const modbus::FrameCheck& reading, modbus::Framing framing, TypedFrame frame);
// An MBAP length beyond the longest TCP frame, said the same way by
// --decode and by --send.
std::string mbapLengthOverLimit(std::uint32_t length);

// "CRC correct", "LRC incorrect : attendu F2, trouvé F3", "En-tête MBAP : ...".
std::string checkText(const modbus::FrameCheck& reading, modbus::Framing framing);
// The same, appended to `out`.
void appendCheckText(std::string& out, const modbus::FrameCheck& reading, modbus::Framing framing);

// The reading of a captured frame, field by field, in the framing given or
// in each that it fits; its status: 0 for a right check, 1 for a wrong
// one, 2 for bytes that cannot be a frame.
int decodeAnswer(const AnswerOptions& options, TypedFrame frame, OutputBuffer& out);

}  // namespace cli
