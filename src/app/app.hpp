// The application core that both entry points call around a run of the
// console: which realisation shows it, the sound it gets, and the end of
// the run once the terminal or the console is given back.
#pragma once

#include <string>
#include <string_view>

#include "console/errors.hpp"
#include "platform/screen.hpp"
#include "sound/sound_rules.hpp"

namespace app {

// Where the console is shown.
enum class Realisation {
  Screen,  // drawn on a terminal (a console) that can place its cursor
  Lines,   // written a line at a time on a terminal that cannot
  Unseen,  // nothing drawn: keys from standard input, the last screen
           // written to standard output at the end
  None,    // no terminal and no input to read keys from
};

// What the entry point finds around the process at start.
struct Surroundings {
  // Keys and screen are the user's terminal (on Windows, the console).
  bool interactive = false;
  // That terminal can place its cursor.
  bool placesCursor = false;
  // Keys can be read from standard input (a file, a pipe).
  bool keysFromInput = false;
};

Realisation chooseRealisation(const Surroundings& surroundings);

// The sound of a console that is shown, as CRC16CALC_SOUND and the session
// choose; an unknown setting is said on standard error.
sound::SoundChoice consoleSound();

// How one run of the tool ended, with the last screen, and the errno of a
// read of standard input that failed (0: none did).
struct Outcome {
  console::ToolEnd end;
  console::Screen last;
  int readError = 0;
};

// What the end of a run writes besides the outcome.
struct EndOfRun {
  // The last screen goes to standard output, its lines ended by lineEnd.
  bool writeLastScreen = false;
  std::string_view lineEnd = "\n";
  // A notice about the terminal, given once the terminal is back.
  std::string notice;
};

// Ends a run, the terminal given back: the last screen when asked, the
// failed read of standard input, the notice, then the stop report and the
// hint that follows it. Returns the exit status.
int endRun(const Outcome& outcome, const EndOfRun& end);

}  // namespace app
