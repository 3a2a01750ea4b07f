/*
 * Checks how loudness values are worded and how a mix is judged against a target and a peak
 * ceiling. One value is formatted in three units per row, and the verdict table pins the limits
 * between the kinds together with the sentence each one gives.
 */
#include "core/model/LoudnessCheck.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
namespace LC = korvessan::LoudnessCheck;

TEST(LoudnessCheck, Texts) {
  struct Case {
    double value;
    const char* lufs;
    const char* peak;
    const char* dB;
  } cases[] = {
      {-14, "−14 LUFS", "−14 dBTP", "−14 dB"},
      {-23.45, "−23.5 LUFS", "−23.5 dBTP", "−23.5 dB"},
      {3, "3 LUFS", "3 dBTP", "+3 dB"},
      {-1.25, "−1.3 LUFS", "−1.3 dBTP", "−1.3 dB"},
      {-0.04, "0 LUFS", "0 dBTP", "0 dB"},
      {0.04, "0 LUFS", "0 dBTP", "0 dB"},
      {14.25, "14.3 LUFS", "14.3 dBTP", "+14.3 dB"},
      {-0.05, "−0.1 LUFS", "−0.1 dBTP", "−0.1 dB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(LC::lufsText(c.value), c.lufs);
    EXPECT_EQ(LC::target(c.value), c.lufs);
    EXPECT_EQ(LC::peakText(c.value), c.peak);
    EXPECT_EQ(LC::dBText(c.value), c.dB);
  }
}

TEST(LoudnessCheck, Verdicts) {
  using V = LC::Verdict;
  struct Case {
    std::optional<double> integrated;
    double peak;
    V::Kind kind;
    const char* words;
  } cases[] = {
      {std::nullopt, 5, V::silent, nullptr},
      {-14.8, -3, V::onTarget, nullptr},
      {-15, -3, V::onTarget, nullptr},
      {-10, -2, V::off, "The mix is −10 LUFS, 4 LU over the −14 LUFS target."},
      {-20, -1.1, V::heldByPeaks,
       "The mix is −20 LUFS, 6 LU under the −14 LUFS target, and its peaks already reach −1 dBTP: it gets louder only "
       "with a limiter on its loudest sound."},
      {-20, -1.3, V::off, "The mix is −20 LUFS, 6 LU under the −14 LUFS target."},
      {-14, -0.85, V::off, "Its loudest peak is −0.9 dBTP, over the −1 dBTP ceiling."},
      {-14, -0.9, V::onTarget, nullptr},  // within 0.1 dB of the ceiling still passes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.integrated.value_or(NAN) << " / " << c.peak);
    V v = LC::verdict(c.integrated, c.peak, -14, -1);
    EXPECT_EQ(v.kind, c.kind);
    // Only off blocks readiness; silent and held mixes count as ready.
    EXPECT_EQ(v.isReady(), c.kind != V::off);
    if (c.words)
      EXPECT_EQ(v.words(), std::string(c.words));
    else
      EXPECT_EQ(v.words(), std::nullopt);
  }
  EXPECT_EQ(LC::verdict(-10, -2, -14, -1), LC::Verdict::makeOff("The mix is −10 LUFS, 4 LU over the −14 LUFS target."));
  // Same words, different kind: equality must look at both.
  EXPECT_NE(LC::verdict(-10, -2, -14, -1),
            LC::Verdict::makeHeldByPeaks("The mix is −10 LUFS, 4 LU over the −14 LUFS target."));
}
