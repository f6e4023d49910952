// crc16calc: the CRC-16 of a MODBUS read request, on an emulated PC console;
// with arguments, the command line for frames, CRCs and checks.
//
// With a terminal on standard output the console is drawn there; without
// one (a pipe, a file) keys are read from standard input and the last
// screen is written to standard output when the tool ends.

#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/calculator.hpp"
#include "cli/command_line.hpp"
#include "cli/streams.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "sound/tone_outputs.hpp"
#include "terminal/curses_display.hpp"
#include "terminal/messages.hpp"
#include "terminal/line_display.hpp"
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

// Messages on standard error are UTF-8 here and reach the user in the
// locale's character set.
bool message(const std::string& utf8) { return terminal::writeMessage(STDERR_FILENO, utf8); }

// A console text (code page 437) as UTF-8.
std::string utf8FromConsole(const std::string& text) {
  std::string out;
  for (const char c : text) console::appendUtf8(out, console::cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

// A notice about the terminal, on standard error.
void notice(const std::string& text) { message("crc16calc : " + text + ".\n"); }

int run() {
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
      message("crc16calc : CRC16CALC_SOUND ignor\xc3\xa9 (valeurs : pcm, bell, off).\n");
    }
    soundChoice = decision.choice;
  }
  const std::unique_ptr<console::ToneOutput> speaker = sound::makeToneOutput(soundChoice, [&screen, &lines] {
    if (screen) screen->ringBell();
    if (lines) lines->ringBell();
  });
  console::Console console(*display, host, *speaker, breakMark);

  const console::ToolEnd end = calculator::runTool(console);

  screen.reset();
  lines.reset();
  tty.restore();
  terminal::setCrashRestorer(nullptr);
  int status = end.status();
  if (!onTerminal) {
    if (const int error = terminal::writeAll(STDOUT_FILENO, terminal::screenAsText(console.screen())); error != 0) {
      status = terminal::reportWriteFailure("sur la sortie standard", error);
    }
  }
  if (!check.notice.empty() && noticeAtEnd) notice(check.notice);
  // The report of a run-time stop, once the terminal is restored. When it
  // cannot be written there is nowhere left to say so: the status does.
  if (!end.report().empty()) {
    if (!message(utf8FromConsole(end.report()) + "\n")) status = terminal::kWriteFailedStatus;
    if (const std::string hint = cli::stopReportHint(end.report()); !hint.empty()) cli::writeMessage(hint);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The locale decides the character set of the screen and of the messages.
  std::setlocale(LC_ALL, "");
  if (argc > 1) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return cli::runCommandLine(arguments);
  }
  return run();
}
