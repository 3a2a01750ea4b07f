/*
 * Checks how word times are pulled in to the sound that carries them. Levels in dB, one for each
 * 10 ms window, give a threshold between quiet and loud, and a word is then narrowed to the last
 * loud stretch inside it. Most cases use hand-built levels; the last test goes through a rendered
 * take, from its file to the finished transcript.
 */
#include "media/sound/WordEdges.hpp"

#include "core/KorvessanError.hpp"
#include "media/sound/SoundFixtures.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// Each loud pair is a half-open range of windows and must end within n, as the writes are
// unchecked: {110, 130} is loud from 1.10 s to 1.30 s.
std::vector<double> series(size_t n, std::vector<std::pair<size_t, size_t>> loud, double quiet = -60,
                           double high = -10) {
  std::vector<double> out(n, quiet);
  for (auto [from, to] : loud)
    for (size_t k = from; k < to; ++k) out[k] = high;
  return out;
}

std::vector<double> repeat(std::vector<std::pair<size_t, double>> runs) {
  std::vector<double> out;
  for (auto [n, v] : runs) out.insert(out.end(), n, v);
  return out;
}

TranscriptWord word(double start, double end) {
  return TranscriptWord{"word-1", "hello", MediaRange::fromSeconds(start, end)};
}

TEST(WordEdges, Threshold) {
  // The threshold is 12 dB above the quiet level, -60 + 12 = -48, and is then held between 30 and
  // 18 dB below the peak, here -50 to -38.
  EXPECT_EQ(WordEdges::threshold(repeat({{20, -60}, {80, -20}})), -48);
  EXPECT_EQ(WordEdges::threshold(repeat({{20, -100}, {80, -60}})), -78);  // the floor counts as -90
  EXPECT_FALSE(WordEdges::threshold(repeat({{20, -40}, {80, -20}})));     // too little contrast
  EXPECT_FALSE(WordEdges::threshold(repeat({{20, -100}, {39, -10}})));    // under 0.6 s
  EXPECT_EQ(WordEdges::threshold(repeat({{20, -60}, {80, -10}})), -40);   // raised to peak - 30
  EXPECT_EQ(WordEdges::threshold(repeat({{20, -60}, {80, -35}})), -53);   // lowered to peak - 18
}

TEST(WordEdges, MovesAWordOntoItsLastLoudStretch) {
  std::vector<double> rms = series(200, {{0, 100}, {110, 130}});
  struct Case {
    const char* name;
    std::vector<double> rms;
    double start, end, newStart, newEnd;
  };
  // A stretch of at least five loud windows counts, and the word keeps 30 ms before it and 60 ms
  // after: loud from 1.10 to 1.30 gives 1.07 to 1.36. The margins never widen a word, so 1.10 to
  // 1.15 stays as it is. With fewer than 60 windows there is no threshold and the word is left
  // alone.
  std::vector<Case> cases{
      {"the worked case", rms, 1.00, 1.50, 1.07, 1.36},
      {"four loud windows", series(200, {{0, 100}, {110, 114}}), 1.00, 1.50, 1.00, 1.50},
      {"five windows covered", rms, 1.10, 1.15, 1.10, 1.15},
      {"a gap of 300 ms splits", series(300, {{0, 60}, {100, 110}, {140, 150}}), 0.95, 1.70, 1.37, 1.56},
      {"a gap of 200 ms joins", series(300, {{0, 60}, {100, 110}, {130, 140}}), 0.95, 1.70, 0.97, 1.46},
      {"no threshold", series(50, {{10, 40}}), 0.0, 0.45, 0.0, 0.45},
      {"five loud windows", series(200, {{0, 100}, {120, 125}}), 1.00, 1.50, 1.17, 1.31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = WordEdges::tighten({word(c.start, c.end)}, c.rms, WordEdges::every);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].range.start.seconds(), c.newStart, 1e-6);
    EXPECT_NEAR(out[0].range.end().seconds(), c.newEnd, 1e-6);
  }
  // A time with timescale 0 has no length in seconds, so such a word must come back untouched.
  TranscriptWord invalid{"w", "x", MediaRange(MediaTime(1, 0), MediaTime(1, 0))};
  TranscriptWord kept = WordEdges::tighten({invalid}, rms, WordEdges::every)[0];
  EXPECT_EQ(kept.range.start.value, 1);
  EXPECT_EQ(kept.range.start.timescale, 0);
}

TEST(WordEdges, TightensATranscriptAgainstItsSound) {
  testing::TestFolder folder;
  // Silence with a 440 Hz burst from 1.10 s to 1.30 s, and speech-like tone early on.
  MediaAsset take = testing::soundTake(
      folder / "burst.wav",
      "aevalsrc=if(lt(t\\,0.5)+between(t\\,1.1\\,1.3)\\,0.5*sin(2*PI*440*t)\\,0.0001*sin(2*PI*50*t)):s=48000:d=2",
      {"-c:a", "pcm_f32le"});
  std::vector<double> levels = WordEdges::level(take, take.audio[0].id, folder / "Audio");
  EXPECT_EQ(levels.size(), 200u);
  // The first word repeats the worked case on real sound. The second runs past the end of the 2 s
  // take, and the third starts after it and is dropped, which leaves two words.
  SourceTranscript t(take.id, take.audio[0].id, "en-US", "import", {word(1.00, 1.50), word(1.6, 2.5), word(2.1, 2.4)});
  SourceTranscript out = WordEdges::tighten(t, take, folder / "Audio", {});
  EXPECT_EQ(out.edges, 1);
  ASSERT_EQ(out.words.size(), 2u);
  EXPECT_NEAR(out.words[0].range.start.seconds(), 1.07, 1e-6);
  EXPECT_NEAR(out.words[0].range.end().seconds(), 1.36, 1e-6);
  EXPECT_NEAR(out.words[1].range.end().seconds(), 2.0, 1e-6);  // clamped to the take

  // No words: marked, and no sound is read (the take's file does not exist).
  MediaAsset gone = take;
  gone.path = (folder / "missing.wav").string();
  SourceTranscript empty(take.id, 1, "en-US", "import", {});
  EXPECT_EQ(WordEdges::tighten(empty, gone, folder / "Other", {}).edges, 1);
  // The folder for the levels is not created either.
  EXPECT_FALSE(std::filesystem::exists(folder / "Other"));
}

}  // namespace
}  // namespace korvessan
