#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/answers.hpp"
#include "cli/frame_answers.hpp"
#include "cli/frame_text.hpp"
#include "streams/messages.hpp"
#include "streams/streams.hpp"

namespace cli {

int runOnInput(const Streams& io, const AnswerOptions& options) {
  const Mode mode = options.mode;
  OutputBuffer out(io.out);
  // Answers wait in the buffer only while more input is at hand: before
  // each read they are written, so a line typed or sent on its own gets its
  // answer at once, and a file or a fast pipe is answered in large writes.
  LineReader reader(io.in, kMaxLineLength, [&out] { out.flush(); });
  std::vector<std::uint8_t> bytes(kMaxLineLength + 2);
  std::uint64_t number = 0;
  int status = kStatusOk;
  std::uint64_t decoded = 0;
  // A message follows the answers before it, also when both streams share
  // one file. Bad data is no mistake in the arguments: no hint follows.
  auto lineMessage = [&](std::string_view what) {
    out.flush();
    message(io, std::string(modeName(mode)) + ", ligne " + std::to_string(number) + " : " + std::string(what));
  };
  while (!out.failed()) {
    const LineReader::Next next = reader.next();
    if (next.kind == LineReader::Kind::End) break;
    if (next.kind == LineReader::Kind::ReadError) {
      out.flush();
      streams::reportReadFailure(next.error, io.err);
      status = kStatusBadInput;
      break;
    }
    ++number;
    if (next.kind == LineReader::Kind::TooLong) {
      lineMessage("ligne de plus de " + std::to_string(kMaxLineLength) + " caract\xc3\xa8res");
      status = kStatusBadInput;
      continue;
    }
    const std::string_view text = next.text;
    TypedFrame frame;
    if (isAsciiText(text)) {
      std::copy(text.begin(), text.end(), bytes.begin());
      frame = {std::span(bytes.data(), text.size()), true};
    } else {
      const ParsedBytes parsed = parseBytes(text, bytes.data());
      if (parsed.count == 0 && isBlank(text)) continue;
      if (!parsed.ok()) {
        lineMessage(inQuotes(parsed.badToken) + " " + std::string(kNotAByte));
        status = kStatusBadInput;
        continue;
      }
      if (parsed.count == 0) {
        lineMessage("aucun octet");
        status = kStatusBadInput;
        continue;
      }
      frame = {std::span(bytes.data(), parsed.count), false};
    }
    // Readings of successive frames are set apart by a blank line.
    if (mode == Mode::Decode && decoded++ != 0) out.append("\n");
    const Answer answer = answerFrame(options, frame, out);
    if (!answer.fault.empty()) lineMessage(answer.fault);
    status = std::max(status, answer.status);
  }
  return flushed(io, out, status);
}

}  // namespace cli
