// What the tool writes to its standard streams outside the screen: the
// last screen or other results on standard output, and the report of a
// write that failed (messages themselves go through messages.hpp).
#pragma once

#include <string_view>

namespace terminal {

// The exit status when what the tool had to write could not be written.
inline constexpr int kWriteFailedStatus = 3;

// Writes all of `text` to `fd`, going on after interruptions and waiting
// while the descriptor can take no more. A reader that has gone away is a
// failure like any other (EPIPE): the tool ignores SIGPIPE
// (ignoreBrokenPipes in signals.hpp).
// Returns 0, or the errno of the failure.
int writeAll(int fd, std::string_view text);

// Says on standard error that `what` (for instance "sur la sortie
// standard") could not be written, with the system's reason for `error`,
// and returns kWriteFailedStatus.
int reportWriteFailure(std::string_view what, int error);

}  // namespace terminal
