/*
 * Runs the request calculator as a dialogue on the console: four numbers are typed, stored as six
 * frame entries, shown again and turned into a CRC. The start screen is drawn once, then a loop
 * asks for the fields, prints the summary and the CRC line, and waits for a key. The steps share
 * the request frame, the CRC value and the console's cursor and colours, so their order matters:
 * the CRC line, for instance, is printed wherever the summary left the cursor. The loop has no
 * normal exit; a run ends by an exception that runTool turns into a return value.
 */
#include "calculator/calculator.hpp"

#include "calculator/crc_engine.hpp"
#include "console/number.hpp"
#include "console/text_ops.hpp"

namespace calculator {
namespace {

using console::Text;

// Colours of the screens, all on black.
constexpr int kBlack = 0;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;

constexpr char kTitle[] = "CRC 16 calculs ";
constexpr std::uint8_t kTopLeft = 201;
constexpr std::uint8_t kHorizontal = 205;
constexpr std::uint8_t kTopRight = 187;
constexpr std::uint8_t kVertical = 186;
constexpr std::uint8_t kBottomLeft = 200;
constexpr std::uint8_t kBottomRight = 188;

// "Références :" and "Nombre de Mots à lire Msb=" in code page 437.
constexpr char kReferencesHeading[] =
    "R\x82"
    "f\x82rences :";
constexpr const char* kReferenceLines[] = {
    "- docu 5CLI2 logiciel JBUS APRIL  04/88",
    "- docu MERLIN GERIN ref EPS 6717964F  protocole JBUS",
    "- docu ENTRELEC sur ITB8ESA protocole MODBUS",
};

constexpr char kSummaryHeading[] = "CRC16 PFpf calcul pour :";
constexpr char kSlaveLabel[] = "numero automate           ";
constexpr char kFunctionLabel[] = "Fonction <3)=lecture de mot    ";
constexpr char kAddressLabel[] = "Adress 1 er mot       Msb=";
constexpr char kCountLabel[] = "Nombre de Mots \x85 lire Msb=";
constexpr char kLowLabel[] = " Lsb=";

// The number fills the # field and the hexadecimal text the field between the backslashes. CRC
// values from -256 to 66047 need at most five characters, so they fit the six # positions.
constexpr char kCrcFormat[] = "CRC16  = ######  \\    \\";

// These names are bound by position, so reordering kFieldSteps would silently give a field another
// one's row, prompt and stop location.
constexpr const FieldStep& kSlaveField = kFieldSteps[0];
constexpr const FieldStep& kFunctionField = kFieldSteps[1];
constexpr const FieldStep& kAddressField = kFieldSteps[2];
constexpr const FieldStep& kCountField = kFieldSteps[3];

// Converts a field text and stores it as a 16-bit integer; a value that
// does not fit stops the tool at the field's location.
std::int16_t fieldValue(const Text& fieldBuffer, int location) {
  return console::atLocation(location, [&] { return console::roundToInt16(console::textToNumber(fieldBuffer)); });
}

}  // namespace

// The try blocks are nested because stopReport itself leaves by throwing ToolEnd, and a handler
// beside the RuntimeError one would not catch that. Neither run() nor stopReport may return
// normally, since nothing is returned after the blocks.
console::ToolEnd runTool(Calculator& calculator, console::Console& console) {
  try {
    try {
      calculator.run();
    } catch (const console::RuntimeError& e) {
      console.stopReport(e.error(), e.location());
    }
  } catch (const console::ToolEnd& end) {
    return end;
  }
}

console::ToolEnd runTool(console::Console& console) {
  Calculator calculator(console);
  return runTool(calculator, console);
}

void Calculator::run() {
  prepareConsole();
  showStartScreen();
  for (;;) {
    enterFields();
    showFrameSummary();
    computeFrameCrc();
    printCrcLine();
    const Text exitChoice = runExitPrompt();
    // The choice is already upper-cased, so "s" ends the run too. Any other key starts a new cycle
    // over the same screen, without clearing it.
    if (exitChoice == "S") console_.endTool(0);
  }
}

void Calculator::prepareConsole() {
  console_.start();
  console_.selectTextScreen();
  console_.clearScreen();
}

void Calculator::showStartScreen() {
  console_.setColours(kLightRed, kBlack);
  drawTitleFrame(kTitle, 3, 3);
  console_.setColours(kGreen, kBlack);
  console_.print(kReferencesHeading);
  console_.lineEnd();
  for (const char* line : kReferenceLines) {
    console_.print(line);
    console_.lineEnd();
  }
  console_.setColours(kGreen, kBlack);
}

void Calculator::drawTitleFrame(console::TextView title, std::int16_t column, std::int16_t row) {
  // The horizontal bar spans the title plus two blanks on either side. The 15 characters of
  // kTitle, its trailing space included, give 19, and the corners make the frame 21 columns wide.
  const auto width = static_cast<std::int64_t>(console::textLength(title)) + 4;
  const Text horizontal = console::repeatedCharacter(width, console::characterText(kHorizontal));

  console_.moveCursor(row, column);
  console_.print(console::characterText(kTopLeft));
  console_.print(horizontal);
  console_.print(console::characterText(kTopRight));
  console_.lineEnd();

  console_.moveCursor(row + 1, column);
  console_.print(console::characterText(kVertical));
  console_.print(console::blanks(2));
  console_.print(title);
  console_.print(console::blanks(2));
  console_.print(console::characterText(kVertical));
  console_.lineEnd();

  console_.moveCursor(row + 2, column);
  console_.print(console::characterText(kBottomLeft));
  console_.print(horizontal);
  console_.print(console::characterText(kBottomRight));
  console_.lineEnd();
}

Text Calculator::askField(int row, console::TextView prompt) {
  console_.moveCursor(row, 1);
  // Wipes what an earlier cycle left on the row. The cursor is then put back at column 1, so that
  // the prompt starts there.
  console_.print(console::blanks(50));
  console_.lineEnd();
  console_.moveCursor(row, 1);
  return console_.lineInput(prompt);
}

void Calculator::enterFields() {
  console_.setColours(kLightGreen, kBlack);

  // The field buffer holds each field's text in turn.
  Text fieldBuffer = askField(kSlaveField.row, kSlaveField.prompt);
  // The conversion runs before the entry is set, so a value that stops the tool leaves the entry
  // as it was. The number is stored whole, even outside 0..255.
  requestFrame_.set(1, fieldValue(fieldBuffer, kSlaveField.location));

  fieldBuffer = askField(kFunctionField.row, kFunctionField.prompt);
  requestFrame_.set(2, fieldValue(fieldBuffer, kFunctionField.location));

  // Address and word count are split into a high part (the quotient by 256,
  // truncated toward zero) and a low part with the sign of the value. The
  // text is converted once for each part.
  fieldBuffer = askField(kAddressField.row, kAddressField.prompt);
  // For example, 1000 gives 3 and 232, and -300 gives -1 and -44. In both cases 256 times the high
  // part plus the low part restores the value.
  auto highPart = static_cast<std::int16_t>(fieldValue(fieldBuffer, kAddressField.location) / 256);
  requestFrame_.set(3, highPart);
  requestFrame_.set(4, static_cast<std::int16_t>(fieldValue(fieldBuffer, kAddressField.location) - 256 * highPart));

  fieldBuffer = askField(kCountField.row, kCountField.prompt);
  highPart = static_cast<std::int16_t>(fieldValue(fieldBuffer, kCountField.location) / 256);
  requestFrame_.set(5, highPart);
  requestFrame_.set(6, static_cast<std::int16_t>(fieldValue(fieldBuffer, kCountField.location) - 256 * highPart));
}

void Calculator::showFrameSummary() {
  console_.setColours(kLightCyan, kBlack);
  console_.moveCursor(16, 1);
  console_.print(kSummaryHeading);
  console_.lineEnd();

  console_.print(kSlaveLabel);
  console_.printNumber(requestFrame_.at(1));
  console_.lineEnd();

  console_.print(kFunctionLabel);
  console_.printNumber(requestFrame_.at(2));
  console_.lineEnd();

  console_.print(kAddressLabel);
  console_.printNumber(requestFrame_.at(3));
  console_.print(kLowLabel);
  console_.printNumber(requestFrame_.at(4));
  console_.lineEnd();

  console_.print(kCountLabel);
  console_.printNumber(requestFrame_.at(5));
  console_.print(kLowLabel);
  console_.printNumber(requestFrame_.at(6));
  console_.lineEnd();
}

void Calculator::computeFrameCrc() { crcValue_ = frameCrc(requestFrame_); }

// Needs computeFrameCrc to have run for the current frame. For slave 1, function 3, address 0 and
// count 10, the value is 50637, hexadecimal C5CD.
void Calculator::printCrcLine() {
  console_.formatTake(kCrcFormat);
  console_.formatPrint(console::Number::fromInteger(crcValue_));
  console_.formatPrint(console::atLocation(kLocationCrcLine, [&] { return console::hexText(crcValue_); }));
  console_.formatEnd();
}

Text Calculator::runExitPrompt() {
  console_.setColours(kCyan, kBlack);
  console_.moveCursor(23, 1);
  console_.print(" Appuyer sur <");
  console_.setColours(kRed, kBlack);
  console_.print("S");
  console_.setColours(kGreen, kBlack);
  console_.print(">ortir");
  console_.pause(1);

  // Polling until a key comes; the console sleeps between polls.
  Text exitChoice = console::upperCase(console_.waitForKey());

  // The tone and the pause follow any key, and come before run() looks at the choice, so they also
  // precede the end of the tool.
  console_.tone(200, 0.4);
  console_.pause(2);
  return exitChoice;
}

}  // namespace calculator
