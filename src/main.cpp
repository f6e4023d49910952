// crc16calc: the CRC-16 of a MODBUS read request, on an emulated PC console;
// with arguments, the command line for frames, CRCs and checks.
//
// With a terminal on standard output the console is drawn there; without
// one (a pipe, a file) keys are read from standard input and the last
// screen is written to standard output when the tool ends.

#include <unistd.h>

#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "calculator/calculator.hpp"
#include "cli/command_line.hpp"
#include "console/console.hpp"
#include "sound/tone_outputs_posix.hpp"
#include "streams/messages.hpp"
#include "terminal/line_display.hpp"
#include "terminal/linux_host.hpp"
#include "terminal/signals.hpp"
#include "terminal/terminal_capabilities.hpp"
#include "terminal/terminal_session.hpp"
#include "terminal/terminfo_display.hpp"

namespace {

// A notice about the terminal, on standard error.
void notice(const std::string& text) { streams::writeMessage(text + "."); }

// What every realisation shares: the break mark, the signals, the
// terminal session, and the terminal's description.
struct Setting {
  const terminal::TerminalCheck& check;
  bool unicode;
  console::BreakMark& breakMark;
  terminal::SignalEvents& signals;
  terminal::TerminalSession& session;
};

// Runs the tool on `display`, with `bell` ringing where the sound cannot
// serve. A read of standard input that fails ends the run with the reason
// on standard error.
app::Outcome runOn(const Setting& setting, console::Display& display, sound::SoundChoice soundChoice,
                   std::function<void()> bell) {
  terminal::LinuxHost host(STDIN_FILENO, setting.signals, setting.session);
  for (const auto& [bytes, key] : setting.check.keys) host.decoder().addSequence(bytes, key);
  // Keys come in the locale's character set, as the screen is written.
  if (const auto characters = terminal::localeEightBitCharacters()) host.decoder().setEightBitCharacters(*characters);
  if (!setting.session.keysFromTerminal()) host.decoder().setScriptedInput();
  const std::unique_ptr<console::ToneOutput> speaker = sound::makeToneOutput(soundChoice, std::move(bell));
  console::Console console(display, host, *speaker, setting.breakMark);
  console::ToolEnd end = calculator::runTool(console);
  return {std::move(end), console.screen(), host.readError()};
}

// The console drawn on a terminal that can place its cursor.
app::Outcome runOnScreen(const Setting& setting) {
  terminal::TerminfoDisplay screen(setting.check.capabilities, setting.session);
  return runOn(setting, screen, app::consoleSound(), [&] { screen.ringBell(); });
}

// The console written a line at a time, on a terminal that cannot place
// its cursor.
app::Outcome runOnLines(const Setting& setting) {
  terminal::LineDisplay lines(setting.session, setting.unicode);
  return runOn(setting, lines, app::consoleSound(), [&] { lines.ringBell(); });
}

// No terminal to draw on: nothing is shown, and no sound (a pipeline or a
// log wants none). Keys typed on a terminal still arrive one by one and
// unechoed, and the terminal is put back while the tool is suspended.
app::Outcome runWithoutTerminal(const Setting& setting) {
  console::NoDisplay noDisplay;
  setting.session.begin();
  return runOn(setting, noDisplay, sound::SoundChoice::Off, [] {});
}

int run() {
  const bool unicode = terminal::localeIsUtf8();

  terminal::TerminalCheck check;
  const bool withTerminal = isatty(STDOUT_FILENO) != 0 && isatty(STDIN_FILENO) != 0;
  if (withTerminal) check = terminal::checkTerminal();
  const app::Realisation realisation =
      app::chooseRealisation({withTerminal, check.kind == terminal::TerminalCheck::Kind::Screen, true});
  const bool shown = realisation != app::Realisation::Unseen;
  // On the terminal itself the notice would be drawn over: it comes once
  // the terminal is given back.
  const bool noticeAtEnd = isatty(STDERR_FILENO) != 0;
  if (!check.notice.empty() && !noticeAtEnd) notice(check.notice);

  console::BreakMark breakMark;
  terminal::SignalEvents signals(breakMark);
  const app::Outcome outcome = [&] {
    // The terminal is given back when the session goes, before anything
    // else is written.
    terminal::TerminalSession session(STDIN_FILENO, shown ? STDOUT_FILENO : -1);
    const Setting setting{check, unicode, breakMark, signals, session};
    return realisation == app::Realisation::Screen  ? runOnScreen(setting)
           : realisation == app::Realisation::Lines ? runOnLines(setting)
                                                    : runWithoutTerminal(setting);
  }();
  return app::endRun(outcome, {!shown, "\n", noticeAtEnd ? check.notice : ""});
}

}  // namespace

int main(int argc, char** argv) {
  // The locale decides the character set of the screen and of the messages,
  // and the language of the system's error texts; nothing else of it is
  // used, so no other category is loaded.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  terminal::ignoreBrokenPipes();
  if (argc > 1) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return cli::runCommandLine(arguments);
  }
  return run();
}
