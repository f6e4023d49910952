// The command line's reading and writing of its standard streams, as the
// system does it. The buffering around them (streams.hpp) is the same
// everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// Sets the streams up for the command line: the character set of the
// messages and the language of the system's error texts, and a reader
// that has gone away made a write failure like any other, reported with
// its status, not a silent end of the process.
void prepareStandardStreams();

// `utf8`, text written for people, as the standard streams take it: in the
// character set of the user's locale, with control characters made '?' so
// that quoted outside text cannot send the terminal a control sequence.
std::string textForPeople(std::string_view utf8);

// Writes one message: "crc16calc: ", `line` (UTF-8, without its line end)
// and a line end, as text for people, to `fd` (standard error unless a test
// gives another).
void writeMessageTo(int fd, std::string_view line);

// Writes all of `text` to the standard stream `fd` (1 or 2), going on
// after interruptions and partial writes. Returns 0, or the errno of the
// failure.
int writeOut(int fd, std::string_view text);

// Reads at most `size` bytes of the standard stream `fd` (0): the count
// read, 0 at its end, -1 with errno set on failure.
long readIn(int fd, char* buffer, std::size_t size);

}  // namespace cli
