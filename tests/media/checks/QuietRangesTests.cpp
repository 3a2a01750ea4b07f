#include "media/checks/TimelineAnalysis.hpp"

#include "media/sound/SoundFixtures.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// Room tone at about -58 dB with a 300 Hz "word" at about -20 dB in the first
// 0.6 s of every second, for 3 s.
MediaAsset roomTone(const std::filesystem::path& file) {
  return testing::soundTake(
      file, "aevalsrc=if(lt(mod(t\\,1)\\,0.6)\\,0.14*sin(2*PI*300*t)\\,0.0018*sin(2*PI*50*t)):s=48000:d=3",
      {"-c:a", "pcm_f32le"});
}

std::vector<std::pair<double, double>> seconds(const std::vector<MediaRange>& ranges) {
  std::vector<std::pair<double, double>> out;
  for (const MediaRange& r : ranges) out.push_back({r.start.seconds(), r.end().seconds()});
  return out;
}

void expectRanges(const std::vector<MediaRange>& got, const std::vector<std::pair<double, double>>& want) {
  auto s = seconds(got);
  ASSERT_EQ(s.size(), want.size());
  for (size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(s[i].first, want[i].first, 0.021);
    EXPECT_NEAR(s[i].second, want[i].second, 0.021);
  }
}

TEST(QuietRanges, FindsThePausesOfTheStorysSound) {
  testing::TestFolder folder;
  Project project;
  project.assets.push_back(roomTone(folder / "tone.wav"));
  const MediaAsset& take = project.assets[0];
  Sequence cut;
  cut.clips.push_back(
      Clip("clip-1", take.id, "tone", ClipKind::video, 0, MediaTime::zero, MediaRange::fromSeconds(0, 3), 1));
  expectRanges(TimelineAnalysis::quietRanges(project, cut, MediaRange::fromSeconds(0, 3), folder.path()),
               {{0.6, 1.0}, {1.6, 2.0}, {2.6, 3.0}});
  // Only the part inside the range is measured.
  expectRanges(TimelineAnalysis::quietRanges(project, cut, MediaRange::fromSeconds(0.5, 1.8), folder.path()),
               {{0.6, 1.0}, {1.6, 1.8}});

  // At speed 2 each pause takes half the cut time; a clip placed later moves them.
  Sequence fast;
  fast.clips.push_back(Clip("clip-2", take.id, "tone", ClipKind::video, 0, MediaTime::fromSeconds(10),
                            MediaRange::fromSeconds(1, 3), 2));
  expectRanges(TimelineAnalysis::quietRanges(project, fast, MediaRange::fromSeconds(0, 20), folder.path()),
               {{10.3, 10.5}, {10.8, 11.0}});

  // Sound on A2, a held frame, and a clip whose streams are all muted count for nothing.
  Sequence ignored;
  ignored.clips.push_back(
      Clip("a2", take.id, "tone", ClipKind::audio, 1, MediaTime::zero, MediaRange::fromSeconds(0, 3), 1));
  Clip held("held", take.id, "tone", ClipKind::video, 0, MediaTime::zero, MediaRange::fromSeconds(0, 3), 1);
  held.hold = MediaTime::fromSeconds(3);
  ignored.clips.push_back(held);
  Clip muted("muted", take.id, "tone", ClipKind::video, 0, MediaTime::zero, MediaRange::fromSeconds(0, 3), 1);
  AudioSettings off;
  off.muted = true;
  muted.audioOverrides[std::to_string(take.audio[0].id)] = off;
  ignored.clips.push_back(muted);
  EXPECT_TRUE(TimelineAnalysis::quietRanges(project, ignored, MediaRange::fromSeconds(0, 3), folder.path()).empty());
}

}  // namespace
}  // namespace korvessan
