#include "streams/streams.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/utf8.hpp"
#include "streams/stream_io.hpp"

namespace streams {

void OutputBuffer::appendText(std::string_view utf8) {
  // Most answers need no change: in a UTF-8 locale a text of whole
  // characters without control characters goes in one piece.
  if (utf8_ && console::isSafeText(utf8)) {
    append(utf8);
    return;
  }
  // Printable ASCII, the line end and the tab are the same in every
  // character set: appended as they are. The runs of anything else (other
  // characters, control characters, broken UTF-8) go through
  // textForPeople(), which converts them or makes them '?'.
  const auto isPlain = [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && !console::isControlCharacter(static_cast<unsigned char>(c));
  };
  while (!utf8.empty()) {
    const auto plain = static_cast<std::size_t>(std::find_if_not(utf8.begin(), utf8.end(), isPlain) - utf8.begin());
    append(utf8.substr(0, plain));
    utf8.remove_prefix(plain);
    const auto other = static_cast<std::size_t>(std::find_if(utf8.begin(), utf8.end(), isPlain) - utf8.begin());
    if (other != 0) append(textForPeople(utf8.substr(0, other)));
    utf8.remove_prefix(other);
  }
}

char* OutputBuffer::makeRoom(std::size_t size) {
  if (size > kCapacity) throw std::length_error("OutputBuffer::reserve: more than the buffer holds");
  flush();
  // After a failure the buffer is only reused, never written.
  if (buffer_.size() - used_ < size) used_ = 0;
  return buffer_.data() + used_;
}

void OutputBuffer::append(std::string_view text) {
  while (!text.empty()) {
    const std::size_t piece = std::min(text.size(), kCapacity);
    char* at = reserve(piece);
    std::memcpy(at, text.data(), piece);
    commit(at + piece);
    text.remove_prefix(piece);
  }
}

bool OutputBuffer::flush() {
  if (error_ == 0 && used_ > 0) error_ = writeOut(fd_, std::string_view(buffer_.data(), used_));
  used_ = 0;
  return error_ == 0;
}

LineReader::LineReader(int fd, std::size_t maxLength, std::function<void()> beforeWait)
    : fd_(fd),
      maxLength_(maxLength),
      beforeWait_(std::move(beforeWait)),
      // Room for a whole line of the longest length, its CR LF and a read.
      buffer_(maxLength + 2 + std::size_t{64} * 1024) {}

long LineReader::fill() {
  if (begin_ != 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (beforeWait_) beforeWait_();
  const long n = readIn(fd_, buffer_.data() + end_, buffer_.size() - end_);
  if (n > 0) end_ += static_cast<std::size_t>(n);
  return n;
}

LineReader::Next LineReader::nextAfterRead() {
  bool skipping = false;  // inside a line already known to be too long
  for (;;) {
    const char* const start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    if (newline != nullptr) {
      const auto length = static_cast<std::size_t>(newline - start);
      begin_ += length + 1;
      if (skipping) return {Kind::TooLong, {}, 0};
      return line(start, length);
    }
    // The longest line and the CR of its line end.
    if (available > maxLength_ + 1) {
      // No line end within reach: drop what is held and read on to it.
      skipping = true;
      begin_ = end_ = 0;
    }
    if (ended_) {
      begin_ = end_;
      if (skipping) return {Kind::TooLong, {}, 0};
      if (available == 0) return {Kind::End, {}, 0};
      // A last line without its line end (or with only its CR).
      return line(start, available);
    }
    const long got = fill();
    if (got < 0) {
      ended_ = true;
      begin_ = end_ = 0;
      return {Kind::ReadError, {}, errno};
    }
    if (got == 0) ended_ = true;
  }
}

}  // namespace streams
