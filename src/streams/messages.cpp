/*
 * Composes the lines people read and passes them down one path: the report functions build the
 * sentence, writeMessage adds the prefix, writeLine the line end, and writeText converts and
 * writes the result.
 */
#include "streams/messages.hpp"

#include <cstring>
#include <string>

#include "streams/exit_status.hpp"
#include "streams/stream_io.hpp"

namespace streams {

int writeText(int fd, std::string_view utf8) { return writeOut(fd, textForPeople(utf8)); }

bool writeLine(std::string_view line, int fd) {
  std::string text(line);
  text += '\n';
  return writeText(fd, text) == 0;
}

bool writeMessage(std::string_view line, int fd) {
  std::string text(kMessagePrefix);
  text += line;
  return writeLine(text, fd);
}

int reportWriteFailure(std::string_view what, int error, int fd) {
  // The literal is split because a hex escape would otherwise take in the following c as another
  // digit.
  std::string message =
      "impossible d'\xc3\xa9"
      "crire ";
  message += what;
  message += " : ";
  message += std::strerror(error);
  // The result is ignored: the status is returned even if the message cannot be written.
  writeMessage(message, fd);
  return kStatusWriteFailed;
}

int reportReadFailure(int error, int fd) {
  writeMessage(std::string("impossible de lire l'entr\xc3\xa9"
                           "e standard : ") +
                   std::strerror(error),
               fd);
  return kStatusWriteFailed;
}

}  // namespace streams
