// crc16calc.exe: the CRC-16 of a MODBUS read request, on an emulated PC
// console in a Windows console; with arguments, the command line for
// frames, CRCs and checks.
//
// When standard input is a console the tool draws in a screen buffer of
// its own; when it is a pipe or a file (scripted mode) keys are read from
// it and the last screen is written to standard output when the tool ends.

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "calculator/calculator.hpp"
#include "cli/command_line.hpp"
#include "console/console.hpp"
#include "streams/messages.hpp"
#include "streams/output_windows.hpp"
#include "windows/console_display.hpp"
#include "windows/console_host.hpp"
#include "windows/stream_host.hpp"
#include "sound/tone_outputs_windows.hpp"

namespace {

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

app::Outcome runTool(console::Display& display, console::Host& host, console::ToneOutput& speaker,
                     console::BreakMark& breakMark) {
  console::Console console(display, host, speaker, breakMark);
  console::ToolEnd end = calculator::runTool(console);
  return {std::move(end), console.screen()};
}

int run() {
  console::BreakMark breakMark;
  windows::ControlEvents control(breakMark);

  // A standard input that is a pipe, a file or a device other than a
  // console (NUL: at its end at once) is scripted mode. None at all is the
  // console where there is one (a program started on a pseudo console may
  // have no console among its standard handles), else scripted mode with
  // a read error.
  const HANDLE standardInput = GetStdHandle(STD_INPUT_HANDLE);
  const bool noInput = standardInput == nullptr || standardInput == INVALID_HANDLE_VALUE;
  bool scripted = !noInput && !streams::isConsole(standardInput);

  // The console is opened by name, whatever the standard handles are.
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (!scripted) {
    input = openConsole(L"CONIN$");
    output = openConsole(L"CONOUT$");
  }
  const bool onConsole = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE;
  if (noInput && !onConsole) scripted = true;
  const app::Realisation realisation = app::chooseRealisation({onConsole, true, scripted});

  std::optional<app::Outcome> outcome;
  if (realisation == app::Realisation::Screen) {
    windows::ConsoleDisplay display(output);
    windows::ConsoleHost host(input, control, [&display] { display.resized(); });
    const std::unique_ptr<console::ToneOutput> speaker = sound::makeToneOutput(app::consoleSound());
    outcome.emplace(runTool(display, host, *speaker, breakMark));
    display.restoreStartMode();
    host.restore();
  } else if (realisation == app::Realisation::Unseen) {
    console::NoDisplay display;
    windows::StreamHost host(standardInput, control);
    sound::SilentToneOutput speaker;
    outcome.emplace(runTool(display, host, speaker, breakMark));
    outcome->readError = host.readError();
  } else {
    streams::writeMessage("la console ne peut \xc3\xaatre ouverte.");
    control.released();
    return streams::kStatusWriteFailed;
  }
  // The console is the user's again: a close waiting for it may go on.
  control.released();
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  return app::endRun(*outcome, {realisation == app::Realisation::Unseen, "\r\n", {}});
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1) {
    std::vector<std::string> arguments;
    // "/?" asks for the help, as it does of every Windows program.
    for (int i = 1; i < argc; ++i)
      arguments.push_back(std::wstring_view(argv[i]) == L"/?" ? "--help" : streams::toUtf8(argv[i]));
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return cli::runCommandLine(views);
  }
  return run();
}
