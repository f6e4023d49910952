#include "console/tone_player.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace console {
namespace {

// A speaker that records what it is told, at the time the test says.
struct Speaker : ToneOutput {
  struct Played {
    TickUnits at;
    double hz;
    TickUnits duration;
    friend bool operator==(const Played&, const Played&) = default;
  };
  void play(double hz, TickUnits duration) override { played.push_back({now, hz, duration}); }
  void silence() override { silenced.push_back(now); }

  TickUnits now = 0;
  std::vector<Played> played;
  std::vector<TickUnits> silenced;
};

class TonePlayerTest : public ::testing::Test {
protected:
  void at(TickUnits now) {
    speaker.now = now;
    player.advance(now);
  }

  Speaker speaker;
  TonePlayer player{speaker};
};

TEST_F(TonePlayerTest, ATonePlaysAtOnceAndTheNextWhereItEnds) {
  player.queue(200, 13, 0);
  player.queue(400, 32, 0);
  EXPECT_EQ(speaker.played, (std::vector<Speaker::Played>{{0, 200, 13}}));
  EXPECT_EQ(player.nextStart(), 13);
  at(12);
  EXPECT_EQ(speaker.played.size(), 1U);
  at(13);
  EXPECT_EQ(speaker.played.back(), (Speaker::Played{13, 400, 32}));
  EXPECT_EQ(player.nextStart(), std::nullopt);  // none waits behind it
  EXPECT_EQ(player.soundingEnd(), 45);
  at(45);
  EXPECT_EQ(player.soundingEnd(), std::nullopt);
}

TEST_F(TonePlayerTest, ALateCallKeepsTheTonesOnTheirOwnTimes) {
  player.queue(100, 13, 0);
  player.queue(200, 32, 0);
  player.queue(300, 5, 0);
  at(40);  // the second tone started at 13 and has 5 units left
  ASSERT_EQ(speaker.played.size(), 2U);
  EXPECT_EQ(speaker.played[1], (Speaker::Played{40, 200, 5}));
  EXPECT_EQ(player.nextStart(), 45);
  at(60);  // the third ran from 45 to 50, unheard: nothing is played late
  EXPECT_EQ(speaker.played.size(), 2U);
  EXPECT_EQ(player.soundingEnd(), std::nullopt);
  EXPECT_EQ(player.waiting(), 0U);
  player.queue(400, 2, 60);  // an idle player starts a tone when told
  EXPECT_EQ(speaker.played.back(), (Speaker::Played{60, 400, 2}));
}

TEST_F(TonePlayerTest, SilenceStopsTheSoundingToneAndStartsTheNext) {
  player.queue(300, 10, 0);
  player.queue(500, 4, 0);
  speaker.now = 3;
  player.silence(3);
  EXPECT_EQ(speaker.silenced, (std::vector<TickUnits>{3}));
  EXPECT_EQ(speaker.played.back(), (Speaker::Played{3, 500, 4}));
  EXPECT_EQ(player.soundingEnd(), 7);
}

TEST_F(TonePlayerTest, SilenceWithNothingSoundingDoesNothing) {
  player.silence(0);
  EXPECT_TRUE(speaker.silenced.empty());
  player.queue(300, 1, 0);
  at(5);
  player.silence(5);
  EXPECT_TRUE(speaker.silenced.empty());
}

TEST_F(TonePlayerTest, TheQueueIsFullWith32Waiting) {
  player.queue(100, 1, 0);  // sounds, so it no longer waits
  for (std::size_t i = 0; i < kToneQueueCapacity; ++i) {
    EXPECT_FALSE(player.full());
    player.queue(100, 1, 0);
  }
  EXPECT_TRUE(player.full());
  at(1);
  EXPECT_FALSE(player.full());
  EXPECT_EQ(player.waiting(), kToneQueueCapacity - 1);
}

}  // namespace
}  // namespace console
