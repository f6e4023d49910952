// The command line's reading and writing of its standard streams, as the
// system does it. The buffering around them (streams.hpp) is the same
// everywhere.
#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

// Sets the streams up for the command line: the character set of the
// messages and the language of the system's error texts, and a reader
// that has gone away made a write failure like any other, reported with
// its status, not a silent end of the process.
void prepareStandardStreams();

// Writes all of `text` to the standard stream `fd` (1 or 2), going on
// after interruptions and partial writes. Returns 0, or the errno of the
// failure.
int writeOut(int fd, std::string_view text);

// Reads at most `size` bytes of the standard stream `fd` (0): the count
// read, 0 at its end, -1 with errno set on failure.
long readIn(int fd, char* buffer, std::size_t size);

}  // namespace cli
