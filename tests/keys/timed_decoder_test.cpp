#include "keys/timed_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace keys {
namespace {

using std::chrono::milliseconds;
using Time = TimedDecoder::Clock::time_point;

const Time kStart = Time{} + std::chrono::hours(1);

struct RecordingSink : console::InputSink {
  void keyTyped(console::Key key) override { keys.push_back(key.code); }
  void breakPressed() override {}
  void inputEnded() override {}
  void endRequested() override {}
  std::vector<int> keys;
};

// Set up as for keys from a pipe or a file (the Windows stream host, the
// terminal host without a terminal): ESC is Esc, lines of text.
TimedDecoder forAPipe() {
  TimedDecoder timed;
  timed.decoder().setAltPrefix(false);
  timed.decoder().setControlStrings(false);
  timed.decoder().setTextLines(true);
  return timed;
}

TEST(TimedDecoder, ACharacterCutByAPauseWaitsFromItsFirstByteAndTheEndDecodesWhatIsHeld) {
  RecordingSink sink;
  TimedDecoder timed = forAPipe();
  EXPECT_FALSE(timed.feed("\xc3", kStart, sink));
  EXPECT_EQ(timed.heldUntil(), kStart + TimedDecoder::kSequenceTimeout);
  EXPECT_FALSE(timed.expire(kStart + milliseconds(24), sink));
  EXPECT_TRUE(
      timed.feed("\xa9"
                 "A",
                 kStart + milliseconds(10), sink));
  EXPECT_EQ(sink.keys, (std::vector<int>{130, 'A'}));
  EXPECT_EQ(timed.heldUntil(), std::nullopt);
  // A character cut off by the end of input is decided at once, not after
  // a wait: dropped whole, and nothing is held after.
  EXPECT_FALSE(timed.feed("\xe2\x95", kStart + milliseconds(30), sink));
  EXPECT_FALSE(timed.finish(sink));
  EXPECT_EQ(sink.keys, (std::vector<int>{130, 'A'}));
  EXPECT_EQ(timed.heldUntil(), std::nullopt);
}

TEST(TimedDecoder, DiscardDropsWhatIsHeldAndTheNextBytesStartAfresh) {
  RecordingSink sink;
  TimedDecoder timed = forAPipe();
  EXPECT_FALSE(timed.feed("\xc3", kStart, sink));
  timed.discard();
  EXPECT_EQ(timed.heldUntil(), std::nullopt);
  // The continuation byte alone is no character.
  EXPECT_TRUE(
      timed.feed("\xa9"
                 "B",
                 kStart + milliseconds(50), sink));
  EXPECT_EQ(sink.keys, (std::vector<int>{'B'}));
}

}  // namespace
}  // namespace keys
