/*
 * Checks how AudioEnvelope::points merges levels, fades and keyframes from stream, clip and track
 * into a list of times with linear gains, and how applyVolumes turns that list into a starting
 * volume and ramps on a mix input. Levels go in as decibels and come out as factors, so 0 dB reads
 * as 1. Most cases use a clip placed at 10 s and ask for the span from 10 to 20 s.
 */
#include "media/render/AudioEnvelope.hpp"
#include "media/render/AudioPass.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvessan {
namespace {

// Keys on a clip are in source time, so a key at t lands on the cut at start + (t - sourceStart) /
// speed.
Clip soundClip(double start = 10, double sourceStart = 0, double speed = 1) {
  return Clip("c", std::string("a"), "c", ClipKind::audio, 0, MediaTime::fromSeconds(start),
              MediaRange(MediaTime::fromSeconds(sourceStart), MediaTime::fromSeconds(20)), speed);
}

Keyframe key(double t, double v, std::optional<std::string> ease = std::nullopt) {
  Keyframe k;
  k.t = t;
  k.v = v;
  k.ease = ease;
  return k;
}

TEST(AudioEnvelopeTest, TheWorkedExampleGivesFourPoints) {
  Clip clip = soundClip();
  clip.fadeOut = 2;
  // The level of -6 dB is 10^(-6/20) = 0.501187. The stream's fade-in of 1 s makes the points at
  // 10 and 11, the clip's fade-out of 2 s those at 18 and 20.
  auto points = AudioEnvelope::points(clip, -6, 1, 0, nullptr, 0, 10, 20);
  ASSERT_EQ(points.size(), 4u);
  const double t[] = {10, 11, 18, 20};
  const float g[] = {0, 0.501187f, 0.501187f, 0};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(points[i].t, t[i]);
    EXPECT_NEAR(points[i].gain, g[i], 1e-6);
  }
}

TEST(AudioEnvelopeTest, StepsFollowWholeDecibelsOfChange) {
  struct Case {
    const char* name;
    double to;  // dB at the second key, 1 s after the first at 0 dB
    const char* ease;
    // Each whole decibel of change is one step, up to 40, and n steps leave n - 1 points between
    // the keys: 20 dB gives 19, while 1.9 dB rounds down to one step and gives none.
    size_t added;  // points between the keys
  };
  const Case cases[] = {
      {"-20 dB over 1 s", -20, nullptr, 19},
      {"-1.9 dB", -1.9, nullptr, 0},
      {"-100 dB stops at 40 steps", -100, nullptr, 39},
      {"hold keeps the earlier value", -10, "hold", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clip clip = soundClip(10, 0);
    clip.gainKeys =
        std::vector<Keyframe>{key(2, 0, c.ease ? std::optional<std::string>(c.ease) : std::nullopt), key(3, c.to)};
    auto points = AudioEnvelope::points(clip, 0, 0, 0, nullptr, 0, 10, 20);
    // from, key 1 at 12, the steps, key 2 at 13, to
    ASSERT_EQ(points.size(), 4 + c.added);
    EXPECT_DOUBLE_EQ(points[1].t, 12);
    EXPECT_DOUBLE_EQ(points[2 + c.added].t, 13);
    if (c.ease) {
      // Held: every added point still carries 0 dB; the fall is one ramp at the end.
      for (size_t i = 2; i < 2 + c.added; ++i) {
        EXPECT_FLOAT_EQ(points[i].gain, 1.0f);
      }
      EXPECT_NEAR(points[2 + c.added].gain, std::pow(10.0, -0.5), 1e-6);
    }
    // The first added point sits at -1 dB, a gain of about 0.891, which shows that the fall is
    // even in decibels; an even fall in gain would give 0.955.
    if (c.added == 19) {
      EXPECT_NEAR(points[2].gain, std::pow(10.0, -1.0 / 20), 1e-6);  // 1/20 of the way
    }
  }
}

TEST(AudioEnvelopeTest, KeysLandOnTheCutAtTheClipsSpeedAndThinWithinAMicrosecond) {
  // At double speed the key at 9 lands at 10 + (9 - 5) / 2 = 12 and the one at 9.5 at 12.25. They
  // differ by 1 dB, a single step, so nothing is added between them.
  Clip fast = soundClip(10, 5, 2);
  fast.gainKeys = std::vector<Keyframe>{key(9, 0), key(9.5, -1)};  // source start + 4 s lands at 12 s
  auto points = AudioEnvelope::points(fast, 0, 0, 0, nullptr, 0, 10, 20);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_DOUBLE_EQ(points[1].t, 12);
  EXPECT_DOUBLE_EQ(points[2].t, 12.25);

  Clip near = soundClip();
  // The key falls 0.4 microseconds after the span's start, too close for two points. The later of
  // the two stays, here and for the track's keys below.
  near.gainKeys = std::vector<Keyframe>{key(0.0000004, -3)};
  points = AudioEnvelope::points(near, 0, 0, 0, nullptr, 0, 10, 20);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].t, 10.0000004, 1e-12);

  TrackSettings track;
  track.gainKeys = std::vector<Keyframe>{key(15, 0), key(15.0000005, 0)};
  points = AudioEnvelope::points(soundClip(), 0, 0, 0, &track, 0, 10, 20);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[1].t, 15.0000005);
}

TEST(AudioEnvelopeTest, EdgesOfTheSpanAndOfTheLevels) {
  Clip clip = soundClip();
  // A span of no length has no points; one of half a microsecond thins to a single point, at its
  // end.
  EXPECT_TRUE(AudioEnvelope::points(clip, 0, 0, 0, nullptr, 0, 10, 10).empty());
  auto tiny = AudioEnvelope::points(clip, 0, 0, 0, nullptr, 0, 10, 10.0000005);
  ASSERT_EQ(tiny.size(), 1u);
  EXPECT_DOUBLE_EQ(tiny[0].t, 10.0000005);

  auto flat = AudioEnvelope::points(clip, 0, 0, 0, nullptr, 0, 10, 20);
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat[0].gain, 1.0f);
  EXPECT_EQ(flat[1].gain, 1.0f);

  // Fades: the longer of stream and clip, never more than half the span.
  clip.fadeIn = 3;
  auto fade = AudioEnvelope::points(clip, 0, 1, 0, nullptr, 0, 10, 20);
  EXPECT_DOUBLE_EQ(fade[1].t, 13);
  // A fade of 5 s in a span of 1 s is cut to 0.5 s, so full gain is reached at 10.5.
  auto half = AudioEnvelope::points(soundClip(), 0, 5, 0, nullptr, 0, 10, 11);
  EXPECT_EQ(half[0].gain, 0.0f);
  EXPECT_DOUBLE_EQ(half[1].t, 10.5);
  EXPECT_EQ(half[1].gain, 1.0f);

  // A level past the double's range is silence and adds no steps.
  TrackSettings loud;
  // Even one level this large makes 10^(dB/20) infinite, and the result must still be a finite
  // gain.
  loud.gainDB = std::numeric_limits<double>::max();
  auto overflow = AudioEnvelope::points(soundClip(), std::numeric_limits<double>::max(), 0, 0, &loud, 0, 10, 20);
  ASSERT_EQ(overflow.size(), 2u);
  EXPECT_EQ(overflow[0].gain, 0.0f);
  EXPECT_EQ(overflow[1].gain, 0.0f);
}

TEST(AudioEnvelopeTest, VolumesStartAtThePlacementAndRampOnlyWhereTheGainChanges) {
  Clip clip = soundClip();
  clip.fadeIn = 1;
  // One 48000th of a second is 12.5 ticks of 1/600000, so this time lies midway between two ticks
  // and rounding it down would start the ramp too early.
  MediaTime placement = MediaTime(10 * 48000 + 1, 48000);  // not a whole 600000th
  AudioMixInput input;
  applyVolumes(AudioEnvelope::points(clip, -6, 0, 0, nullptr, 0, placement.seconds(), 20), placement, input);
  ASSERT_TRUE(input.volume);
  EXPECT_EQ(*input.volume, 0.0f);
  ASSERT_EQ(input.ramps.size(), 1u);               // the flat stretch after the fade sets nothing
  EXPECT_FALSE(input.ramps[0].start < placement);  // never before the placement
  EXPECT_EQ(input.ramps[0].end, MediaTime::fromSeconds(placement.seconds() + 1));
  EXPECT_NEAR(input.ramps[0].to, 0.501187, 1e-6);

  AudioMixInput flat;
  // An envelope without change still sets the volume, here to 1, and needs no ramp.
  applyVolumes(AudioEnvelope::points(soundClip(), 0, 0, 0, nullptr, 0, 10, 20), MediaTime::fromSeconds(10), flat);
  EXPECT_EQ(flat.volume, 1.0f);
  EXPECT_TRUE(flat.ramps.empty());
}

}  // namespace
}  // namespace korvessan
