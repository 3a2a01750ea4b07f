/*
 * Checks which transcript counts for an asset and where its words land on the timeline. Clips that
 * trim, speed up, freeze or share their source go into timelineWords together with the
 * transcripts, and the words that come back are compared by id, position and length.
 */
#include "core/model/TranscriptPlacement.hpp"

#include <gtest/gtest.h>

namespace korvessan::transcriptplacementtest {

namespace {

MediaTime s(double seconds) {
  return MediaTime::fromSeconds(seconds);
}
MediaRange secs(double start, double end) {
  return MediaRange::fromSeconds(start, end);
}

SourceTranscript transcript(std::string asset, int32_t track, std::vector<TranscriptWord> words,
                            std::optional<double> selectedAt = std::nullopt) {
  SourceTranscript t(asset, track, "en-US", "apple-speech-analyzer", std::move(words));
  t.selectedAt = selectedAt;
  return t;
}

}  // namespace

TEST(TranscriptPlacement, CountingTranscript) {
  std::vector<SourceTranscript> ts = {transcript("a", 1, {}, 100), transcript("a", 2, {})};
  EXPECT_EQ(countingTranscript(ts, "a")->audioTrackID, 1);
  // Equal selection times fall back to the lower track, whatever the list order; the later time on
  // "b" belongs to another asset and has no say.
  ts = {transcript("a", 2, {}, 5), transcript("a", 1, {}, 5), transcript("b", 0, {}, 9)};
  EXPECT_EQ(countingTranscript(ts, "a")->audioTrackID, 1);
  // A selection time beats none, even for a higher track listed last.
  ts = {transcript("a", 2, {}), transcript("a", 3, {}, 0.5)};
  EXPECT_EQ(countingTranscript(ts, "a")->audioTrackID, 3);
  EXPECT_EQ(countingTranscript(ts, "c"), nullptr);
}

TEST(TranscriptPlacement, WordsAsTheyFallInTheCut) {
  std::vector<SourceTranscript> ts = {
      transcript(
          "a", 1,
          {{"word-1", "Well", secs(1.0, 1.5)}, {"word-2", "then", secs(3.0, 3.5)}, {"word-0", "So", secs(0.5, 1.2)}}),
  };
  Clip c("clip-1", std::string("a"), "A", ClipKind::video, 0, s(10), secs(1.2, 3.2), 2);
  auto words = timelineWords({c}, ts);
  ASSERT_EQ(words.size(), 2u);  // "So" ends where the clip's source begins
  EXPECT_EQ(words[0].id, "clip-1:word-1");
  EXPECT_EQ(words[0].sourceWordID, "word-1");
  EXPECT_EQ(words[0].clipID, "clip-1");
  EXPECT_EQ(words[0].assetID, "a");
  EXPECT_EQ(words[0].range.start, s(10));
  // The clip's source begins at 1.2, so 0.3 s of the word is left, and speed 2 halves it to 0.15.
  EXPECT_EQ(words[0].range.duration, s(0.15));
  // (3.0 - 1.2) / 2 = 0.9 s after the clip's start at 10.
  EXPECT_EQ(words[1].range.start, s(10.9));
  EXPECT_EQ(words[1].range.duration, s(0.1));  // only 3.0–3.2 plays

  // A word heard through two clips gives two words, sorted by where they play;
  // freezes and clips of untranscribed assets give none.
  Clip early("clip-2", std::string("a"), "A", ClipKind::audio, 0, s(0), secs(2.9, 4), 1);
  Clip freeze = early;
  freeze.id = "clip-3";
  freeze.hold = s(2);
  Clip other("clip-4", std::string("b"), "B", ClipKind::video, 0, s(0), secs(0, 9), 1);
  Clip title("clip-5", std::nullopt, "T", ClipKind::title, 0, s(0), secs(0, 9), 1);
  // clip-2 plays word-2 at 0.1, ahead of clip-1's words at 10 and 10.9, though it is passed last.
  words = timelineWords({c, freeze, other, title, early}, ts);
  std::vector<std::string> ids;
  for (const auto& w : words) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"clip-2:word-2", "clip-1:word-1", "clip-1:word-2"}));
}

}  // namespace korvessan::transcriptplacementtest
