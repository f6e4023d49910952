#include "console/console.hpp"

#include "console/text_ops.hpp"

namespace console {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kBlank = ' ';

Text keyText(Key key) {
  if (key.code != 0) return Text(1, charOf(key.code));
  Text text(1, '\0');
  text += charOf(key.scan);
  return text;
}

}  // namespace

std::int64_t pauseTicks(double seconds) {
  return static_cast<std::int64_t>(roundHalfEven(seconds * kPauseTicksPerSecond));
}

Console::Console(Display& display, Host& host, ToneOutput& speaker, BreakMark& breakMark)
    : display_(display), host_(host), speaker_(speaker), breakMark_(breakMark) {}

void Console::start() {
  if (breakMark_.isSet()) actOnBreak();
}

// ---------------------------------------------------------------- screen

void Console::selectTextScreen() {
  text_.showCursor(false);
  if (inTextMode_) return;
  inTextMode_ = true;
  display_.enterTextMode();
  text_.setAttribute(kDefaultAttribute);
  text_.clear();
}

void Console::clearScreen() { text_.clear(); }

void Console::setColours(int foreground, int background) {
  if (foreground < 0 || foreground > 31) throw RuntimeError(kErrorOutOfRange);
  const int blink = foreground >= 16 ? 0x80 : 0;
  text_.setAttribute(static_cast<std::uint8_t>((text_.attribute() & 0x70) | (foreground & 15) | blink));
  if (background < 0 || background > 15) throw RuntimeError(kErrorOutOfRange);
  text_.setAttribute(static_cast<std::uint8_t>((text_.attribute() & 0x8F) | ((background & 7) << 4)));
}

void Console::moveCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) throw RuntimeError(kErrorOutOfRange);
  text_.moveTo(row, column);
}

void Console::print(TextView text) {
  if (breakMark_.isSet()) actOnBreak();
  text_.fitOnRow(text.size());
  for (char c : text) writeCode(codeOf(c));
}

void Console::printNumber(std::int16_t value) { print(numberText(value)); }

void Console::lineEnd() { text_.lineEnd(); }

// The bell sounds; every other code goes to the screen.
void Console::writeCode(std::uint8_t code) {
  if (code == kBell) {
    tone(kBellHz, kBellTicks);
  } else {
    text_.put(code);
  }
}

// ---------------------------------------------------------------- formats

void Console::formatTake(TextView format) { formatter_.take(format); }

void Console::formatPrint(const FormatItem& item) { print(formatter_.render(item)); }

void Console::formatEnd() { lineEnd(); }

// ---------------------------------------------------------------- keyboard

void Console::keyTyped(Key key) { keys_.push_back(key); }
void Console::breakPressed() { breakMark_.set(); }
void Console::inputEnded() { inputEnded_ = true; }
void Console::endRequested() {
  endRequested_ = true;
  inputEnded_ = true;
  breakMark_.set();
}

void Console::actOnBreak() {
  keys_.clear();
  host_.discardInput();
  endTool(0);
}

Key Console::takeKey() {
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// Sleeps until a key waits. The end of input ends the tool as Ctrl-Break
// does, since no key can ever come. With breakEnds, so does the break mark
// as soon as it is set.
void Console::waitUntilKeyWaiting(bool breakEnds) {
  while (keys_.empty()) {
    if (breakEnds && breakMark_.isSet()) actOnBreak();
    if (inputEnded_) endTool(0);
    sleep(std::nullopt, KeyRead::Next);
  }
}

Text Console::keyPoll() {
  if (keys_.empty()) {
    // Collect what the keyboard has delivered without waiting for more.
    host_.wait(host_.now(), KeyRead::Next, *this);
    tones_.advance(host_.now());
    if (keys_.empty()) return {};
  }
  if (breakMark_.isSet()) actOnBreak();
  return keyText(takeKey());
}

Text Console::waitForKey() {
  for (;;) {
    Text key = keyPoll();
    if (!key.empty()) {
      host_.keyTakenAlone();
      return key;
    }
    waitUntilKeyWaiting(false);
  }
}

Text Console::lineInput(TextView prompt) {
  for (char c : prompt) writeCode(codeOf(c));
  writeCode('?');
  writeCode(kBlank);

  Text typed;
  text_.showCursor(true);
  for (;;) {
    if (breakMark_.isSet()) actOnBreak();
    if (keys_.empty()) {
      waitUntilKeyWaiting(true);
      continue;
    }
    const Key key = takeKey();
    if (key.code == kReturn) break;
    if (key.code == kBackspace || (key.code == 0 && key.scan == kScanLeft)) {
      if (!typed.empty()) {
        typed.pop_back();
        text_.eraseLeft();
      }
    } else if (key.code == kEscape) {
      while (!typed.empty()) {
        typed.pop_back();
        text_.eraseLeft();
      }
    } else if (typed.size() < kMaxTextLength) {
      typed += charOf(key.code);
      writeCode(key.code == 0 ? kBlank : key.code);
    }
  }
  text_.showCursor(false);
  lineEnd();

  // The first item: leading blanks, tabs and line feeds skipped; a quoted
  // item runs to the closing quote, any other to the first comma.
  std::size_t i = typed.find_first_not_of(" \t\n");
  if (i == Text::npos) return {};
  if (typed[i] == '"') {
    const std::size_t close = typed.find('"', i + 1);
    return typed.substr(i + 1, close == Text::npos ? Text::npos : close - i - 1);
  }
  const std::size_t comma = typed.find(',', i);
  return typed.substr(i, comma == Text::npos ? Text::npos : comma - i);
}

// ---------------------------------------------------------------- time

void Console::present() { display_.presentChanged(text_.screen(), text_.takeChangedRows()); }

// Shows the screen and sleeps until input, the deadline or the next tone
// change, then lets the tone player catch up.
void Console::sleep(std::optional<TickUnits> deadline, KeyRead keys) {
  const std::optional<TickUnits> toneAt = tones_.nextStart();
  if (toneAt && (!deadline || *toneAt < *deadline)) deadline = toneAt;
  present();
  host_.wait(deadline, keys, *this);
  tones_.advance(host_.now());
  // Asked to end from outside: not even a pause is waited out.
  if (endRequested_) actOnBreak();
}

void Console::pause(double seconds) {
  if (!(seconds >= 0.0 && seconds <= 86400.0)) throw RuntimeError(kErrorOutOfRange);
  const std::int64_t ticks = pauseTicks(seconds);
  if (ticks == 0) return;
  // The pause ends at the ticks-th change of the tick counter from now.
  const TickUnits end = (host_.now() / kUnitsPerTick + ticks) * kUnitsPerTick;
  while (host_.now() < end) sleep(end, KeyRead::None);
}

void Console::tone(double hz, double ticks) {
  if (!(ticks >= 0.0 && ticks <= 67108864.0)) throw RuntimeError(kErrorOutOfRange);
  tones_.advance(host_.now());
  if (ticks == 0.0) {
    tones_.silence(host_.now());
    return;
  }
  if (!(hz >= 37.0)) throw RuntimeError(kErrorOutOfRange);
  while (tones_.full()) sleep(std::nullopt, KeyRead::None);
  tones_.queue(soundingFrequency(hz), toneUnits(ticks), host_.now());
}

// ---------------------------------------------------------------- the end

void Console::playOutTones() {
  tones_.advance(host_.now());
  // An end requested from outside does not wait for the tones either.
  while (!endRequested_) {
    const std::optional<TickUnits> until = tones_.soundingEnd();
    if (!until) break;
    present();
    host_.wait(until, KeyRead::None, *this);
    tones_.advance(host_.now());
  }
  if (endRequested_) {
    tones_.abandon();
  } else {
    speaker_.drain();
  }
  speaker_.silence();
}

void Console::endTool(int status) {
  finish();
  throw ToolEnd(status);
}

void Console::finish() {
  playOutTones();
  text_.showCursor(true);
  present();
  // The console was found in another mode: switching back clears it.
  if (inTextMode_) {
    display_.restoreStartMode();
    inTextMode_ = false;
  }
}

void Console::stopReport(int error, int location) {
  playOutTones();
  text_.setAttribute(kDefaultAttribute);
  lineEnd();
  Text line = "Erreur" + numberText(error) + " au cpt-pgm :" + numberText(location);
  print("Erreur");
  printNumber(static_cast<std::int16_t>(error));
  print(" au cpt-pgm :");
  printNumber(static_cast<std::int16_t>(location));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  finish();
  throw ToolEnd(error, std::move(line), RuntimeError(error, location));
}

}  // namespace console
