// The standard streams as the system has them: the one place that reads
// and writes them, one file per system (stream_io_posix.cpp,
// stream_io_windows.cpp). Everything else in the tool writes through these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace streams {

// Sets the streams up for the command line: the character set of the
// messages and the language of the system's error texts, and a reader
// that has gone away made a write failure like any other, reported with
// its status, not a silent end of the process.
void prepareStandardStreams();

// `utf8`, text written for people, as the standard streams take it: on
// POSIX in the character set of the user's locale, on Windows as UTF-8
// (a console is written UTF-16). Control characters other than the line
// end and the tab become '?', so that a message quoting outside text (an
// argument, a variable) cannot send the terminal a control sequence.
std::string textForPeople(std::string_view utf8);

// Whether textForPeople() gives whole characters without control
// characters back as they are: the locale's character set is UTF-8 (on
// Windows the text always stays UTF-8).
bool writesUtf8();

// From now on what is written to `fd` leaves as bytes, exactly: no line
// end is changed on the way (Windows writes text with CR LF otherwise).
void setBinaryOutput(int fd);

// Writes all of `text` to the standard stream `fd` (1 or 2; on POSIX any
// descriptor), going on after interruptions and partial writes and waiting
// while the stream can take no more. Returns 0, or the errno of the
// failure (EPIPE for a reader that has gone away).
int writeOut(int fd, std::string_view text);

// Reads at most `size` bytes of the standard stream `fd` (0): the count
// read, 0 at its end, -1 with errno set on failure.
long readIn(int fd, char* buffer, std::size_t size);

}  // namespace streams
