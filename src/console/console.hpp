// The emulated PC colour text console, as the tool's logic uses it. The
// screen with its output position is a TextScreen and the tones a
// TonePlayer; the Console itself holds the keyboard (line input, the key
// queue, Ctrl-Break), time (pauses and the sleeps between them) and the end
// of the tool. It runs entirely in memory and meets the outside only
// through the interfaces of platform.hpp.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/errors.hpp"
#include "console/format.hpp"
#include "console/number.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "console/text.hpp"
#include "console/text_screen.hpp"
#include "console/tone_player.hpp"

namespace console {

// The bell's tone, queued by code 7 in printed text.
inline constexpr double kBellHz = 800.0;
inline constexpr double kBellTicks = 4.5;

// Pauses count seconds at 1193180 / 65536 ticks a second, a shade below
// the timer's own rate: with it 1 s is 18 ticks and 2 s 36, the counts the
// tool's pauses are made of.
inline constexpr double kPauseTicksPerSecond = 1193180.0 / static_cast<double>(kTimerCountsPerTick);
static_assert(kPauseTicksPerSecond == 18.20648193359375);

// The number of clock tick changes a pause of s seconds waits for: rounded,
// halves to even (1 s gives 18, 2 s gives 36).
std::int64_t pauseTicks(double seconds);

class Console : private InputSink {
public:
  Console(Display& display, Host& host, ToneOutput& speaker, BreakMark& breakMark);

  // Start-up, one of the points where the break mark is acted on.
  void start();

  // Screen selection: the 80 × 25 text mode, colour switch off. Switching
  // to it clears the screen, sets the attribute to 7 and the position to
  // row 1, column 1; when the console is already in it nothing changes.
  void selectTextScreen();
  void clearScreen();

  // Foreground 0..31 (16 and above blink), background 0..15; RuntimeError 5
  // otherwise, with a valid foreground already applied.
  void setColours(int foreground, int background);
  // Row 1..25, column 1..80; RuntimeError 5 otherwise.
  void moveCursor(int row, int column);

  void print(TextView text);
  void printNumber(std::int16_t value);
  void lineEnd();

  // Formatted output in three steps, so that an item's own evaluation may
  // fail after the earlier items have been printed.
  void formatTake(TextView format);
  void formatPrint(const FormatItem& item);
  void formatEnd();

  // Reads a typed line after the prompt and "? " and returns its first item.
  Text lineInput(TextView prompt);

  // The oldest waiting key as a text of 1 or 2 characters, or the empty
  // text at once when none waits.
  Text keyPoll();
  // Polls until a key comes, sleeping in between: the same result as
  // polling in a loop, without the busy waiting.
  Text waitForKey();

  // Queues a tone (frequency in Hz, duration in ticks); duration 0 silences
  // the one sounding. RuntimeError 5 for a duration outside 0..2^26 or a
  // frequency below 37 Hz.
  void tone(double hz, double ticks);
  // Waits for round(s × 18.2065) changes of the tick counter; RuntimeError 5
  // outside 0..86400 seconds.
  void pause(double seconds);

  // Plays out the tones, shows the cursor at the output position, restores
  // the start mode and throws ToolEnd.
  [[noreturn]] void endTool(int status = 0);
  // The run-time stop report: "Erreur", the error, " au cpt-pgm :", the
  // location, then the end of the tool with the error number as status.
  [[noreturn]] void stopReport(int error, int location);

  const Screen& screen() const { return text_.screen(); }
  std::uint8_t attribute() const { return text_.attribute(); }
  int row() const { return text_.row(); }
  int column() const { return text_.column(); }
  bool scrollPending() const { return text_.scrollPending(); }
  std::size_t keysWaiting() const { return keys_.size(); }
  std::size_t tonesWaiting() const { return tones_.waiting(); }

private:
  // What every end does before it throws: tones, cursor, start mode.
  void finish();

  void keyTyped(Key key) override;
  void breakPressed() override;
  void inputEnded() override;
  void endRequested() override;

  void actOnBreak();
  void writeCode(std::uint8_t code);
  void present();
  void sleep(std::optional<TickUnits> deadline, KeyRead keys);
  Key takeKey();
  void waitUntilKeyWaiting(bool breakEnds);
  void playOutTones();

  Display& display_;
  Host& host_;
  ToneOutput& speaker_;
  BreakMark& breakMark_;

  TextScreen text_;
  bool inTextMode_ = false;
  Formatter formatter_;

  std::deque<Key> keys_;
  bool inputEnded_ = false;
  bool endRequested_ = false;

  TonePlayer tones_{speaker_};
};

}  // namespace console
