// The request CRC calculator: the cycle driver and its screens.
#pragma once

#include <cstdint>
#include <string>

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

// The four fields, in the order asked: the row, the prompt and the
// location of the conversion that stops the tool when a value does not
// fit; `name` is how messages name the field. Every field takes what a
// 16-bit integer holds.
struct FieldStep {
  int location;
  int row;
  const char* prompt;
  const char* name;
};
inline constexpr FieldStep kFieldSteps[] = {
    {kLocationField1, 12, " Numero automate ", "Numero automate"},
    {kLocationField2, 13, " Fonction Modbus <3=lecture mot> ", "Fonction Modbus"},
    {kLocationField3, 14, " Adresse (decimal) ", "Adresse (decimal)"},
    {kLocationField4, 15, " Nb de data ", "Nb de data"},
};
inline constexpr int kFieldMin = -32768;
inline constexpr int kFieldMax = 32767;

// The field stopped at `location`, or nullptr (the CRC line, or no stop).
inline const FieldStep* fieldAt(int location) {
  for (const FieldStep& field : kFieldSteps) {
    if (field.location == location) return &field;
  }
  return nullptr;
}

// The message that follows the stop report once the terminal is back,
// without its "crc16calc: ": which field held a value that does not fit,
// what it takes, and what --frame takes. `error` and `location` are the
// stop's (console::ToolEnd); empty for a stop at no known step.
std::string stopReportHint(int error, int location);

// The tool's steps, and the state that lives for the whole run: the request
// frame and its CRC, rewritten by every cycle before they are read. The
// field text and the exit choice pass as return values.
class Calculator {
public:
  explicit Calculator(console::Console& console) : console_(console) {}

  // The whole run: start-up, the start screen, then entry cycles until "S"
  // is pressed. Every end leaves by console::ToolEnd.
  [[noreturn]] void run();

  // The last step of a cycle, public so that tests can drive it alone.
  // Returns the key read, upper-cased: the exit choice.
  console::Text runExitPrompt();

  const RequestFrameTable& requestFrame() const { return requestFrame_; }
  std::int32_t crcValue() const { return crcValue_; }

private:
  // The other steps of a run, in their order.
  void prepareConsole();
  void showStartScreen();
  void drawTitleFrame(console::TextView title, std::int16_t column, std::int16_t row);
  void enterFields();
  void showFrameSummary();
  // Sets crcValue() from requestFrame().
  void computeFrameCrc();
  void printCrcLine();

  // Runs the line input for one field on its row and returns the text
  // typed (the field buffer).
  console::Text askField(int row, console::TextView prompt);

  console::Console& console_;
  RequestFrameTable requestFrame_;
  std::int32_t crcValue_ = 0;
};

// Runs the tool on the console until it ends, turning a run-time error into
// the stop report. Returns how it ended: the exit status, and the stop
// report's line when a run-time stop ended it.
console::ToolEnd runTool(console::Console& console);
// The same with a calculator the caller keeps, to look at its state after.
console::ToolEnd runTool(Calculator& calculator, console::Console& console);

}  // namespace calculator
