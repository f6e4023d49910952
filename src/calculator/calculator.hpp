// The request CRC calculator: the cycle driver and its screens.
#pragma once

#include <cstdint>

#include "calculator/request_frame.hpp"
#include "console/console.hpp"
#include "console/text.hpp"

namespace calculator {

// Locations of the steps that can stop the tool, shown in the stop report.
inline constexpr int kLocationField1 = 309;
inline constexpr int kLocationField2 = 402;
inline constexpr int kLocationField3 = 498;
inline constexpr int kLocationField4 = 644;
inline constexpr int kLocationCrcLine = 865;

// The tool's state, shared by its steps as the whole run goes on, and the
// steps themselves. Every step reads and writes these values directly.
class Calculator {
public:
  explicit Calculator(console::Console& console) : console_(console) {}

  // The whole run: start-up, the start screen, then entry cycles until "S"
  // is pressed. Every end leaves by console::ToolEnd.
  [[noreturn]] void Run();

  // The steps of a run, public so that tests can drive them one by one.
  void PrepareConsole();
  void ShowStartScreen();
  void DrawTitleFrame(console::TextView title, std::int16_t column, std::int16_t row);
  void EnterFields();
  void ShowFrameSummary();
  void ComputeFrameCrc();
  void PrintCrcLine();
  void RunExitPrompt();

  RequestFrameTable RequestFrame;
  std::int32_t CrcValue = 0;
  console::Text ExitChoice;
  console::Text FieldBuffer;
  std::int16_t HighPart = 0;

private:
  // Runs the line input for one field on its row, leaving the text in
  // FieldBuffer.
  void AskField(int row, console::TextView prompt);
  // Converts FieldBuffer and stores it as a 16-bit integer; a value that
  // does not fit stops the tool at the field's location.
  std::int16_t FieldValue(int location) const;

  console::Console& console_;
};

// Runs the tool on the console until it ends, turning a run-time error into
// the stop report. Returns how it ended: the exit status, and the stop
// report's line when a run-time stop ended it.
console::ToolEnd RunTool(console::Console& console);
// The same with a calculator the caller keeps, to look at its state after.
console::ToolEnd RunTool(Calculator& calculator, console::Console& console);

}  // namespace calculator
