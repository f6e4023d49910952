// Standard input read line by line into a fixed buffer, and standard
// output written through one.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "streams/stream_io.hpp"

namespace streams {

// Output collected in a fixed buffer and written to `fd` when it fills or
// on flush(). After a failed write nothing more is written and error()
// holds its errno.
class OutputBuffer {
public:
  static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

  explicit OutputBuffer(int fd) : fd_(fd), buffer_(kCapacity), utf8_(writesUtf8()) {}

  // Room for `size` characters at the end of the buffer, writing out what
  // it holds first when needed; fill it, then commit() the end of what was
  // written. A request for more than kCapacity throws std::length_error:
  // longer output goes in pieces (append() does so).
  char* reserve(std::size_t size) { return buffer_.size() - used_ >= size ? buffer_.data() + used_ : makeRoom(size); }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
  void append(std::string_view text);
  // Text for people (UTF-8): appended in the locale's character set, as
  // messages are written (streams/messages.hpp).
  void appendText(std::string_view utf8);
  // Text for people that the tool wrote itself, from its own words, numbers
  // and hexadecimal pairs, with no byte of its input in it: it holds no
  // control character, so in a UTF-8 locale it goes in as it is, unchecked;
  // in any other, converted as appendText() converts. Anything that quotes
  // outside text goes through appendText().
  void appendOwnText(std::string_view utf8) {
    if (utf8_) {
      append(utf8);
    } else {
      appendText(utf8);
    }
  }

  // Writes everything collected; false when a write failed (now or before).
  bool flush();
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

private:
  char* makeRoom(std::size_t size);

  int fd_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
  // Whether the locale's character set is UTF-8, asked once: a buffer
  // serves one command, in the locale it started in.
  bool utf8_;
};

// Reads `fd` one line at a time through a fixed buffer: a line longer than
// `maxLength` is skipped to its end and reported as such, so memory stays
// the same however long the input or its lines.
class LineReader {
public:
  enum class Kind { Line, TooLong, End, ReadError };
  struct Next {
    Kind kind = Kind::End;
    std::string_view text;  // the line without its line end, LF or CR LF (Kind::Line)
    int error = 0;          // errno (Kind::ReadError)
  };

  // `beforeWait` runs before each read of `fd`, when every line read so
  // far has been handed out: the caller's chance to flush its answers.
  LineReader(int fd, std::size_t maxLength, std::function<void()> beforeWait);

  // The next line; the text stays valid until the next call.
  Next next() {
    // Inline for the usual case, a whole line already in the buffer.
    const char* const start = buffer_.data() + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    if (newline == nullptr) return nextAfterRead();
    const auto length = static_cast<std::size_t>(newline - start);
    begin_ += length + 1;
    return line(start, length);
  }

private:
  // The line of `length` bytes at `start`, its line end gone: a CR that
  // ends it is part of a CR LF, and counts no more than the LF does.
  Next line(const char* start, std::size_t length) const {
    if (length > 0 && start[length - 1] == '\r') --length;
    if (length > maxLength_) return {Kind::TooLong, {}, 0};
    return {Kind::Line, std::string_view(start, length), 0};
  }
  // The next line when the buffer holds no line end.
  Next nextAfterRead();
  // Reads more after the unread part; returns the count read, 0 at the end
  // of input, -1 with errno on failure.
  long fill();

  int fd_;
  std::size_t maxLength_;
  std::function<void()> beforeWait_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace streams
