#include "media/play/PairClock.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace korvessan;

TEST(PlaybackClock, FollowsTheSoundWhileItPlaysAndNeverJumpsBack) {
  double steady = 100;
  std::optional<double> sound = 5;
  PlaybackClock clock([&] { return steady; });
  EXPECT_EQ(clock.now(), 100);
  steady = 101;
  EXPECT_EQ(clock.now(), 101);

  // The sound takes over where the time was and drives it from then on.
  clock.setSoundSource([&] { return sound; });
  EXPECT_TRUE(clock.followsSound());
  EXPECT_EQ(clock.now(), 101);
  steady = 150;  // no longer read
  sound = 5.5;
  EXPECT_EQ(clock.now(), 101.5);
  // An output that restarts reads earlier: the time holds.
  sound = 5.25;
  EXPECT_EQ(clock.now(), 101.5);
  // One with no reading (stalled) holds the time too, never leaping to the
  // steady clock's.
  sound = std::nullopt;
  EXPECT_EQ(clock.now(), 101.5);
  sound = 6;
  EXPECT_EQ(clock.now(), 102);
  // A new output anchors at its first reading.
  std::optional<double> other;
  clock.setSoundSource([&] { return other; });
  EXPECT_EQ(clock.now(), 102);
  other = 40;
  EXPECT_EQ(clock.now(), 102);
  other = 41;
  EXPECT_EQ(clock.now(), 103);

  // Back on the steady clock (paused, or no audio device), from that time.
  clock.setSoundSource(nullptr);
  EXPECT_FALSE(clock.followsSound());
  EXPECT_EQ(clock.now(), 103);
  steady = 151;
  EXPECT_EQ(clock.now(), 104);
}

TEST(TwoInputMixer, OnlyTheHeardInputReachesTheOutput) {
  TwoInputMixer mixer;
  const std::vector<float> a{0.5f, -0.5f, 0.25f, 1.0f};
  const std::vector<float> b{0.1f, 0.2f, 0.3f, 0.4f};
  std::vector<float> out(4);
  struct Case {
    int heard;
    const float* first;
    const float* second;
    std::vector<float> expected;
  };
  for (const auto& c : std::vector<Case>{{0, a.data(), b.data(), a},
                                         {1, a.data(), b.data(), b},
                                         {1, a.data(), nullptr, {0, 0, 0, 0}},
                                         {0, nullptr, b.data(), {0, 0, 0, 0}},
                                         {7, a.data(), b.data(), a}}) {
    SCOPED_TRACE(c.heard);
    mixer.setHeard(c.heard);
    mixer.mix(c.first, c.second, out.data(), out.size());
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(mixer.gain(mixer.heard()), 1.0f);
    EXPECT_EQ(mixer.gain(1 - mixer.heard()), 0.0f);
  }
}
