// Descriptors of the tool's own on the terminal it was started on, so that
// their flags can be set without touching the ones the shell shares.
#pragma once

namespace terminal {

// fd itself, or, if it is one of the three standard streams' numbers, a
// duplicate above them (close-on-exec) with fd closed: a descriptor opened
// while a standard stream is closed must not be taken for that stream.
int aboveStandardStreams(int fd);

// Opens the terminal that fd is on anew, with `flags` (O_RDONLY, O_WRONLY,
// O_NONBLOCK) and close-on-exec, never as the controlling terminal, numbered
// above the standard streams. -1 when fd is no terminal, or when its name
// opens another device than the one fd is on (the master side of a
// pseudo-terminal, /dev/tty, the console, the current virtual terminal).
int openOwnTerminal(int fd, int flags);

}  // namespace terminal
