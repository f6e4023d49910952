// What every form of the command line writes: answers on standard output
// through an OutputBuffer, messages on standard error, and the status each
// way of ending gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"
#include "modbus/functions.hpp"
#include "streams/streams.hpp"

namespace cli {

using streams::LineReader;
using streams::OutputBuffer;

// The form of the command line that the options chose.
enum class Mode { None, Frame, Crc, Check, Decode, To, Timing };

// The option that chooses `mode` ("--crc"); empty for Mode::None.
std::string_view modeName(Mode mode);

inline constexpr std::string_view kHelpHint = "Saisissez \xc2\xab crc16calc --help \xc2\xbb pour plus d'informations.";
inline constexpr std::string_view kNotAByte =
    "n'est pas un octet (deux chiffres hexad\xc3\xa9"
    "cimaux, de 00 \xc3\xa0 FF)";

// Text typed by the user, made safe and quoted for a message.
std::string inQuotes(std::string_view text);

// "3 donn\xc3\xa9s", "1 donn\xc3\xa9"
std::string given(std::size_t count);

// One message on standard error.
void message(const Streams& io, std::string_view line);

// A mistake in the arguments: its message, the hint, status 2.
int usageError(const Streams& io, std::string_view what);

// Says that standard output could not be written; status 3.
int writeFailure(const Streams& io, int error);

// Writes what `out` holds; `status`, or that of a failed write.
int flushed(const Streams& io, OutputBuffer& out, int status);

// A frame as the answer: hexadecimal pairs and a line end, or its bytes.
void writeFrame(std::span<const std::uint8_t> bytes, bool raw, OutputBuffer& out);

// A frame in its framing as the answer: RTU and TCP as writeFrame() does,
// ASCII as its characters, its CR LF ending it.
void writeFramed(std::span<const std::uint8_t> bytes, modbus::Framing framing, bool raw, OutputBuffer& out);

// Text for people on standard output, in the locale's character set.
int printText(const Streams& io, std::string_view text);

}  // namespace cli
