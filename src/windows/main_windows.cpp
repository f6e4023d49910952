// crc16calc.exe: the CRC-16 of a MODBUS read request, on an emulated PC
// console in a Windows console; with arguments, the command line for
// frames, CRCs and checks.
//
// When standard input is a console the tool draws in a screen buffer of
// its own; when it is a pipe or a file (scripted mode) keys are read from
// it and the last screen is written to standard output when the tool ends.

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/calculator.hpp"
#include "cli/command_line.hpp"
#include "console/console.hpp"
#include "platform/glyph_text.hpp"
#include "streams/exit_status.hpp"
#include "streams/messages.hpp"
#include "streams/output_windows.hpp"
#include "windows/console_display.hpp"
#include "windows/console_host.hpp"
#include "windows/stream_host.hpp"
#include "sound/tone_outputs_windows.hpp"

namespace {

// How one run of the tool ended, with the last screen.
struct Outcome {
  console::ToolEnd end;
  console::Screen last;
};

sound::SoundChoice consoleSound() {
  const sound::SoundDecision decision = sound::chooseSound(sound::readSoundEnvironment());
  if (decision.unknownSetting) {
    streams::writeMessage("CRC16CALC_SOUND ignor\xc3\xa9 (valeurs : pcm, bell, off).");
  }
  return decision.choice;
}

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

Outcome runTool(console::Display& display, console::Host& host, console::ToneOutput& speaker,
                console::BreakMark& breakMark) {
  console::Console console(display, host, speaker, breakMark);
  console::ToolEnd end = calculator::runTool(console);
  return {std::move(end), console.screen()};
}

int run() {
  console::BreakMark breakMark;
  windows::ControlEvents control(breakMark);

  const HANDLE standardInput = GetStdHandle(STD_INPUT_HANDLE);
  const DWORD inputType = standardInput == nullptr || standardInput == INVALID_HANDLE_VALUE
                              ? FILE_TYPE_UNKNOWN
                              : GetFileType(standardInput);
  const bool scripted =
      (inputType == FILE_TYPE_DISK || inputType == FILE_TYPE_PIPE) && !streams::isConsole(standardInput);

  // The console is opened by name: a program started on a pseudo console
  // may have no console among its standard handles.
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (!scripted) {
    input = openConsole(L"CONIN$");
    output = openConsole(L"CONOUT$");
  }
  const bool onConsole = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE;

  std::optional<Outcome> outcome;
  if (onConsole) {
    windows::ConsoleDisplay display(output);
    windows::ConsoleHost host(input, control, [&display] { display.resized(); });
    const std::unique_ptr<console::ToneOutput> speaker = sound::makeToneOutput(consoleSound());
    outcome.emplace(runTool(display, host, *speaker, breakMark));
    display.restoreStartMode();
    host.restore();
  } else if (scripted) {
    console::NoDisplay display;
    windows::StreamHost host(standardInput, control);
    sound::SilentToneOutput speaker;
    outcome.emplace(runTool(display, host, speaker, breakMark));
  } else {
    streams::writeMessage(
        "pas de console, et l'entr\xc3\xa9"
        "e standard n'est ni un fichier ni un tube.");
    control.released();
    return 1;
  }
  // The console is the user's again: a close waiting for it may go on.
  control.released();
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);

  const console::ToolEnd& end = outcome->end;
  int status = end.status();
  if (scripted) {
    const std::string text = console::screenAsText(outcome->last, "\r\n");
    if (const int error = streams::writeHandle(GetStdHandle(STD_OUTPUT_HANDLE), text, false); error != 0) {
      status = streams::reportWriteFailure("sur la sortie standard", error);
    }
  }
  // The report of a run-time stop, once the console is given back.
  if (!end.report().empty()) {
    if (!streams::writeLine(console::consoleTextAsUtf8(end.report()))) status = streams::kStatusWriteFailed;
    if (const std::string hint = calculator::stopReportHint(end.error(), end.location()); !hint.empty()) {
      streams::writeMessage(hint);
    }
  }
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(streams::toUtf8(argv[i]));
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return cli::runCommandLine(views);
  }
  return run();
}
