#include "console/console.hpp"

#include <algorithm>
#include <cmath>

#include "console/text_ops.hpp"

namespace console {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCodeHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kCodeRight = 28;
constexpr std::uint8_t kCodeLeft = 29;
constexpr std::uint8_t kCodeUp = 30;
constexpr std::uint8_t kCodeDown = 31;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kBlank = ' ';

constexpr int kLastScrollingRow = 24;

// Rounds to the nearest integer, halves to the even one.
double roundHalfEven(double x) {
  const double floor = std::floor(x);
  const double diff = x - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

Text keyText(Key key) {
  if (key.code != 0) return Text(1, charOf(key.code));
  Text text(1, '\0');
  text += charOf(key.scan);
  return text;
}

}  // namespace

double soundingFrequency(double hz) {
  // A frequency above the timer's rate would need a divisor below 1; the
  // timer cannot divide by less than 1, so it sounds at its own rate.
  const double divisor = std::max(1.0, std::floor(kTimerHz / hz));
  return kTimerHz / divisor;
}

TickUnits toneUnits(double ticks) {
  const double units = roundHalfEven(ticks * static_cast<double>(kUnitsPerTick));
  return std::max<TickUnits>(1, static_cast<TickUnits>(units));
}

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
  screen_.cursorVisible = false;
  if (inTextMode_) return;
  inTextMode_ = true;
  display_.enterTextMode();
  attribute_ = kDefaultAttribute;
  screen_.cells.fill(Cell{kBlank, attribute_});
  row_ = 1;
  column_ = 1;
  pendingScroll_ = false;
}

void Console::clearScreen() {
  screen_.cells.fill(Cell{kBlank, attribute_});
  row_ = 1;
  column_ = 1;
  pendingScroll_ = false;
}

void Console::setColours(int foreground, int background) {
  if (foreground < 0 || foreground > 31) throw RuntimeError(kErrorOutOfRange);
  const int blink = foreground >= 16 ? 0x80 : 0;
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (foreground & 15) | blink);
  if (background < 0 || background > 15) throw RuntimeError(kErrorOutOfRange);
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((background & 7) << 4));
}

void Console::moveCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) throw RuntimeError(kErrorOutOfRange);
  row_ = row;
  column_ = column;
  pendingScroll_ = false;
}

void Console::print(TextView text) {
  if (breakMark_.isSet()) actOnBreak();
  // A text that fits on a row but not in the rest of this one starts on the
  // next row. With a scroll pending the text starts at column 1 anyway.
  const int start = pendingScroll_ ? 1 : column_;
  if (text.size() <= static_cast<std::size_t>(kColumns) && start + static_cast<int>(text.size()) - 1 > kColumns) {
    lineEnd();
  }
  for (char c : text) writeCode(codeOf(c));
}

void Console::printNumber(std::int16_t value) { print(numberText(value)); }

void Console::lineEnd() {
  if (pendingScroll_) {
    pendingScroll_ = false;
    scrollUp();
    row_ = kLastScrollingRow;
  }
  if (row_ >= kLastScrollingRow) {
    scrollUp();
    row_ = kLastScrollingRow;
  } else {
    ++row_;
  }
  column_ = 1;
}

void Console::scrollUp() {
  // Rows 2 to 24 move up to rows 1 to 23; row 24 is blanked; row 25 stays.
  constexpr std::ptrdiff_t kRow = kColumns;
  constexpr std::ptrdiff_t kScrollEnd = std::ptrdiff_t{kLastScrollingRow} * kRow;
  auto& cells = screen_.cells;
  std::copy(cells.begin() + kRow, cells.begin() + kScrollEnd, cells.begin());
  std::fill(cells.begin() + (kScrollEnd - kRow), cells.begin() + kScrollEnd, Cell{kBlank, attribute_});
}

// Writes one character as print text does: control codes act, every other
// code is written as its glyph.
void Console::writeCode(std::uint8_t code) {
  switch (code) {
    case kBell:
      tone(kBellHz, kBellTicks);
      return;
    case kTab:
      do {
        writeGlyph(kBlank);
      } while (!pendingScroll_ && column_ % 8 != 1);
      return;
    case kLineFeed:
    case kReturn:
      lineEnd();
      return;
    case kCodeHome:
      row_ = 1;
      column_ = 1;
      pendingScroll_ = false;
      return;
    case kFormFeed:
      clearScreen();
      return;
    case kCodeRight:
      pendingScroll_ = false;
      column_ = std::min(column_ + 1, kColumns);
      return;
    case kCodeLeft:
      pendingScroll_ = false;
      column_ = std::max(column_ - 1, 1);
      return;
    case kCodeUp:
      pendingScroll_ = false;
      row_ = std::max(row_ - 1, 1);
      return;
    case kCodeDown:
      pendingScroll_ = false;
      if (row_ < kLastScrollingRow) ++row_;
      return;
    default:
      writeGlyph(code);
  }
}

void Console::writeGlyph(std::uint8_t code) {
  if (pendingScroll_) {
    pendingScroll_ = false;
    scrollUp();
    row_ = kLastScrollingRow;
    column_ = 1;
  }
  screen_.at(row_, column_) = Cell{code, attribute_};
  if (column_ < kColumns) {
    ++column_;
  } else if (row_ < kLastScrollingRow) {
    ++row_;
    column_ = 1;
  } else {
    // The wrap from row 24 or 25 scrolls, but only once another character
    // comes: the position stays on the last cell until then.
    pendingScroll_ = true;
  }
}

// ---------------------------------------------------------------- formats

void Console::formatTake(TextView format) { formatter_.take(format); }

void Console::formatPrint(const FormatItem& item) { print(formatter_.render(item)); }

void Console::formatEnd() { lineEnd(); }

void Console::formattedOutput(TextView format, std::initializer_list<FormatItem> items) {
  formatTake(format);
  for (const FormatItem& item : items) formatPrint(item);
  formatEnd();
}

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
    sleep(std::nullopt);
  }
}

Text Console::keyPoll() {
  if (keys_.empty()) {
    // Collect what the keyboard has delivered without waiting for more.
    host_.wait(host_.now(), *this);
    advanceTones();
    if (keys_.empty()) return {};
  }
  if (breakMark_.isSet()) actOnBreak();
  return keyText(takeKey());
}

Text Console::waitForKey() {
  for (;;) {
    Text key = keyPoll();
    if (!key.empty()) return key;
    waitUntilKeyWaiting(false);
  }
}

void Console::eraseLeft() {
  if (pendingScroll_) {
    pendingScroll_ = false;
  } else if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  }
  screen_.at(row_, column_) = Cell{kBlank, attribute_};
}

Text Console::lineInput(TextView prompt) {
  for (char c : prompt) writeCode(codeOf(c));
  writeCode('?');
  writeCode(kBlank);

  Text typed;
  screen_.cursorVisible = true;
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
        eraseLeft();
      }
    } else if (key.code == kEscape) {
      while (!typed.empty()) {
        typed.pop_back();
        eraseLeft();
      }
    } else if (typed.size() < kMaxLineLength) {
      typed += charOf(key.code);
      writeCode(key.code == 0 ? kBlank : key.code);
    }
  }
  screen_.cursorVisible = false;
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

void Console::present() {
  screen_.cursorRow = row_;
  screen_.cursorColumn = column_;
  display_.present(screen_);
}

// Shows the screen and sleeps until input, the deadline or the next tone
// change, then lets the tone player catch up.
void Console::sleep(std::optional<TickUnits> deadline) {
  const std::optional<TickUnits> toneAt = toneEvent();
  if (toneAt && (!deadline || *toneAt < *deadline)) deadline = toneAt;
  present();
  host_.wait(deadline, *this);
  advanceTones();
  // Asked to end from outside: not even a pause is waited out.
  if (endRequested_) actOnBreak();
}

void Console::pause(double seconds) {
  if (!(seconds >= 0.0 && seconds <= 86400.0)) throw RuntimeError(kErrorOutOfRange);
  const std::int64_t ticks = pauseTicks(seconds);
  if (ticks == 0) return;
  // The pause ends at the ticks-th change of the tick counter from now.
  const TickUnits end = (host_.now() / kUnitsPerTick + ticks) * kUnitsPerTick;
  while (host_.now() < end) sleep(end);
}

void Console::tone(double hz, double ticks) {
  if (!(ticks >= 0.0 && ticks <= 67108864.0)) throw RuntimeError(kErrorOutOfRange);
  advanceTones();
  if (ticks == 0.0) {
    if (soundingEnd_) {
      soundingEnd_ = host_.now();
      speaker_.silence();
      advanceTones();
    }
    return;
  }
  if (!(hz >= 37.0)) throw RuntimeError(kErrorOutOfRange);
  while (waiting_.size() >= kToneQueueCapacity) sleep(std::nullopt);
  waiting_.push_back(Tone{soundingFrequency(hz), toneUnits(ticks)});
  advanceTones();
}

std::optional<TickUnits> Console::toneEvent() const {
  if (waiting_.empty()) return std::nullopt;
  return soundingEnd_;
}

// The background player: when the sounding tone has ended, the next queued
// one starts where it ended, so tones follow each other exactly however late
// the player is called.
void Console::advanceTones() {
  const TickUnits now = host_.now();
  for (;;) {
    if (soundingEnd_ && *soundingEnd_ > now) return;
    const TickUnits start = soundingEnd_.value_or(now);
    soundingEnd_.reset();
    if (waiting_.empty()) return;
    const Tone next = waiting_.front();
    waiting_.pop_front();
    soundingEnd_ = start + next.units;
    if (*soundingEnd_ > now) speaker_.play(next.hz, *soundingEnd_ - now);
  }
}

void Console::playOutTones() {
  advanceTones();
  // An end requested from outside does not wait for the tones either.
  while (!endRequested_ && (soundingEnd_ || !waiting_.empty())) {
    const TickUnits until = soundingEnd_.value_or(host_.now());
    present();
    host_.wait(until, *this);
    advanceTones();
  }
  if (endRequested_) {
    waiting_.clear();
    soundingEnd_.reset();
  } else {
    speaker_.drain();
  }
  speaker_.silence();
}

// ---------------------------------------------------------------- the end

void Console::endTool(int status, Text report) {
  playOutTones();
  screen_.cursorVisible = true;
  present();
  // The console was found in another mode: switching back clears it.
  if (inTextMode_) {
    display_.restoreStartMode();
    inTextMode_ = false;
  }
  throw ToolEnd(status, std::move(report));
}

void Console::stopReport(int error, int location) {
  playOutTones();
  attribute_ = kDefaultAttribute;
  lineEnd();
  Text line = "Erreur" + numberText(error) + " au cpt-pgm :" + numberText(location);
  print("Erreur");
  printNumber(static_cast<std::int16_t>(error));
  print(" au cpt-pgm :");
  printNumber(static_cast<std::int16_t>(location));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  endTool(error, std::move(line));
}

}  // namespace console
