// crc16calc: the CRC-16 of a MODBUS read request, on an emulated PC console.
//
// With a terminal on standard output the console is drawn there; without
// one (a pipe, a file) keys are read from standard input and the last
// screen is written to standard output when the tool ends.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <string>

#include "calculator/calculator.hpp"
#include "console/console.hpp"
#include "sound/tone_outputs.hpp"
#include "terminal/curses_display.hpp"
#include "terminal/line_display.hpp"
#include "terminal/plain_output.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal_host.hpp"
#include "terminal/tty_mode.hpp"

namespace {

bool utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A notice about the terminal, on standard error.
void notice(const std::string& text) { std::fprintf(stderr, "crc16calc : %s.\n", text.c_str()); }

int usage(const char* argument) {
  std::fprintf(stderr,
               "crc16calc : argument inattendu \xc2\xab %s \xc2\xbb\n"
               "usage : crc16calc   (sans argument ; les champs se saisissent \xc3\xa0 l'\xc3\xa9"
               "cran)\n",
               argument);
  return 2;
}

int run() {
  std::setlocale(LC_ALL, "");
  const bool unicode = utf8Locale();

  terminal::TerminalCheck check;
  const bool withTerminal = isatty(STDOUT_FILENO) != 0 && isatty(STDIN_FILENO) != 0;
  if (withTerminal) check = terminal::checkTerminal();
  const bool onScreen = withTerminal && check.kind == terminal::TerminalCheck::Kind::Screen;
  const bool onLines = withTerminal && check.kind == terminal::TerminalCheck::Kind::Lines;
  const bool onTerminal = onScreen || onLines;
  // On the terminal itself the notice would be drawn over: it comes once
  // the terminal is given back.
  const bool noticeAtEnd = isatty(STDERR_FILENO) != 0;
  if (!check.notice.empty() && !noticeAtEnd) notice(check.notice);

  console::BreakMark breakMark;
  terminal::SignalEvents signals(breakMark);
  terminal::TtyMode tty(STDIN_FILENO);
  std::unique_ptr<terminal::CursesDisplay> screen;
  std::unique_ptr<terminal::LineDisplay> lines;
  terminal::NoDisplay noDisplay;
  console::Display* display = &noDisplay;
  terminal::TerminalHost::Hooks hooks;
  if (onScreen) {
    screen = std::make_unique<terminal::CursesDisplay>(tty, unicode, STDOUT_FILENO);
    display = screen.get();
    hooks.resized = [&] { screen->resized(); };
    hooks.suspend = [&] { screen->suspend(); };
    hooks.resumed = [&] { screen->resumed(); };
    hooks.pendingOutputFd = [&] { return screen->pendingOutputFd(); };
    hooks.outputWritable = [&] { screen->flushOutput(); };
  } else if (onLines) {
    lines = std::make_unique<terminal::LineDisplay>(tty, unicode, STDOUT_FILENO);
    display = lines.get();
    hooks.suspend = [&] { lines->suspend(); };
    hooks.resumed = [&] { lines->resumed(); };
    terminal::setCrashRestorer(&terminal::TtyMode::restoreFromSignal);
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
  // Keys from a file or a pipe come all at once: an ESC there is ESC, not
  // the start of an Alt key.
  if (!tty.isTerminal()) host.decoder().setAltPrefix(false);
  // Sound only with a terminal: a pipeline or a log wants none.
  sound::SoundChoice soundChoice = sound::SoundChoice::Off;
  if (onTerminal) {
    const sound::SoundDecision decision = sound::chooseSound(sound::readSoundEnvironment());
    if (decision.unknownSetting) {
      std::fprintf(stderr, "crc16calc : CRC16CALC_SOUND ignor\xc3\xa9 (valeurs : pcm, bell, off).\n");
    }
    soundChoice = decision.choice;
  }
  const std::unique_ptr<console::ToneOutput> speaker = sound::makeToneOutput(soundChoice, [&screen, &lines] {
    if (screen) screen->ringBell();
    if (lines) lines->ringBell();
  });
  console::Console console(*display, host, *speaker, breakMark);

  const console::ToolEnd end = calculator::RunTool(console);

  screen.reset();
  lines.reset();
  tty.restore();
  terminal::setCrashRestorer(nullptr);
  if (!onTerminal) writeAll(STDOUT_FILENO, terminal::screenAsText(console.screen()));
  if (!check.notice.empty() && noticeAtEnd) notice(check.notice);
  if (!end.report().empty()) std::fprintf(stderr, "%s\n", end.report().c_str());
  return end.status();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return usage(argv[1]);
  return run();
}
