// crc16calc: the CRC-16 of a MODBUS read request, on an emulated PC console.
//
// With a terminal on standard output the console is drawn there; without
// one (a pipe, a file) keys are read from standard input and the last
// screen is written to standard output when the tool ends.

#include <unistd.h>

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <string>

#include "calculator/calculator.hpp"
#include "console/console.hpp"
#include "sound/tone_outputs.hpp"
#include "terminal/curses_display.hpp"
#include "terminal/plain_output.hpp"
#include "terminal/process_output.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal_host.hpp"
#include "terminal/tty_mode.hpp"

namespace {

bool utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

int usage(const char* argument) {
  terminal::writeMessage(std::string("crc16calc : argument inattendu \xc2\xab ") + argument + " \xc2\xbb");
  terminal::writeMessage(
      "usage : crc16calc   (sans argument ; les champs se saisissent \xc3\xa0 l'\xc3\xa9"
      "cran)");
  return 2;
}

int run() {
  std::setlocale(LC_ALL, "");
  const bool unicode = utf8Locale();

  terminal::TerminalCheck check;
  const bool withTerminal = isatty(STDOUT_FILENO) != 0 && isatty(STDIN_FILENO) != 0;
  if (withTerminal) check = terminal::checkTerminal();
  const bool onTerminal = withTerminal && check.usable;
  if (withTerminal && !check.usable) {
    terminal::writeMessage("crc16calc : " + check.why +
                           " ; fonctionnement sans \xc3\xa9"
                           "cran.");
  }

  console::BreakMark breakMark;
  terminal::SignalEvents signals(breakMark);
  terminal::TtyMode tty(STDIN_FILENO);
  std::unique_ptr<terminal::CursesDisplay> screen;
  terminal::NoDisplay noDisplay;
  console::Display* display = &noDisplay;
  terminal::TerminalHost::Hooks hooks;
  if (onTerminal) {
    screen = std::make_unique<terminal::CursesDisplay>(tty, unicode);
    display = screen.get();
    hooks.resized = [&] { screen->resized(); };
    hooks.suspend = [&] { screen->suspend(); };
    hooks.resumed = [&] { screen->resumed(); };
  } else {
    // Keys typed on a terminal still arrive one by one and unechoed, and
    // the terminal is put back while the tool is suspended.
    tty.applyRaw();
    hooks.suspend = [&tty] { tty.restore(); };
    hooks.resumed = [&tty] { tty.applyRaw(); };
    terminal::setCrashRestorer(&terminal::TtyMode::restoreFromSignal);
  }
  terminal::TerminalHost host(STDIN_FILENO, signals, hooks);
  for (auto& [bytes, key] : check.keys) host.decoder().addSequence(bytes, key);
  // Keys from a file or a pipe come all at once and from no terminal: an
  // ESC there is ESC, not the start of an Alt key or of a control string.
  if (!tty.isTerminal()) {
    host.decoder().setAltPrefix(false);
    host.decoder().setControlStrings(false);
  }
  // Sound only with a terminal: a pipeline or a log wants none.
  sound::SoundChoice soundChoice = sound::SoundChoice::Off;
  if (onTerminal) {
    const sound::SoundDecision decision = sound::chooseSound(sound::readSoundEnvironment());
    if (decision.unknownSetting) {
      terminal::writeMessage("crc16calc : CRC16CALC_SOUND ignor\xc3\xa9 (valeurs : pcm, bell, off).");
    }
    soundChoice = decision.choice;
  }
  const std::unique_ptr<console::ToneOutput> speaker = sound::makeToneOutput(soundChoice, [&screen] {
    if (screen) screen->ringBell();
  });
  console::Console console(*display, host, *speaker, breakMark);

  const console::ToolEnd end = calculator::RunTool(console);

  screen.reset();
  tty.restore();
  terminal::setCrashRestorer(nullptr);
  int status = end.status();
  if (!onTerminal) {
    if (const int error = terminal::writeAll(STDOUT_FILENO, terminal::screenAsText(console.screen())); error != 0) {
      status = terminal::reportWriteFailure("sur la sortie standard", error);
    }
  }
  // The report of a run-time stop, once the terminal is restored. When it
  // cannot be written there is nowhere left to say so: the status does.
  if (!end.report().empty() && !terminal::writeMessage(end.report())) status = terminal::kWriteFailedStatus;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return usage(argv[1]);
  return run();
}
