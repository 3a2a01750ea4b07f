/*
 * Checks how sound is turned into second-by-second scores for music, speech, instruments and
 * effects, and how a whole asset is measured. The first test hands label lists straight to the
 * function that scores one second. The others generate real audio or video in a temporary folder
 * and run the full path over it, from decoding to the loudness meter. Each of those tests has its
 * own folder, so a cache found there came from that test's calls.
 */
#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/music/MusicFixtures.hpp"
#include "media/studies/VideoStudying.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;
namespace VS = VideoStudying;
using Labels = std::vector<SoundIndexer::Label>;

TEST(VideoStudyingHear, ASecondCountsItsLabelsThroughTheTwoNameTables) {
  EXPECT_EQ(VS::instrumentNames().size(), 60u);
  EXPECT_EQ(VS::effectNames().size(), 32u);
  // A piano at 0.32 is listed and a cello at 0.29 is not, though both scores still count as music.
  // Effects need more: the door slam is dropped at 0.32 and kept at 0.35. Labels that share a name
  // keep the highest score, so typing at 0.4, 0.6 and 0.5 gives 0.6, not a sum.
  struct Case {
    std::string name;
    Labels labels;
    VS::Heard heard;
  } cases[] = {
      {"the classifier's three labels", {{"music", 0.8}, {"speech", 0.1}, {"noise", 0.2}}, {0.8, 0.1, {}, {}}},
      {"an instrument at 0.32", {{"piano", 0.32}}, {0.32, 0, {{"piano", 0.32}}, {}}},
      {"an instrument under 0.3", {{"cello", 0.29}}, {0.29, 0, {}, {}}},
      {"an effect at 0.32", {{"door_slam", 0.32}}, {0, 0, {}, {}}},
      {"an effect at 0.35", {{"door_slam", 0.35}}, {0, 0, {}, {{"door slam", 0.35}}}},
      {"three labels of one effect",
       {{"typing", 0.4}, {"typewriter", 0.6}, {"typing_computer_keyboard", 0.5}},
       {0, 0, {}, {{"typing", 0.6}}}},
      {"a voice is music and an instrument", {{"singing", 0.7}}, {0.7, 0, {{"vocals", 0.7}}, {}}},
      {"a sound of no kind and no table", {{"laughter", 0.9}}, {0, 0, {}, {}}},
      {"speech labels", {{"conversation", 0.4}, {"speech", 0.6}}, {0, 0.6, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VS::second(c.labels), c.heard);
  }
}

TEST(VideoStudyingHear, AnyAudioFileIsHeardSecondBySecond) {
  TestFolder folder;
  // 44.1 kHz: decoded for the classifier first, in a folder of its own that goes after.
  fs::path chord = madeSound(folder / "chord.wav", "0.3*sin(2*PI*261.63*t)+0.3*sin(2*PI*392*t)", 4);
  fs::path noise = madeSound(folder / "noise.wav", "0.3*(random(0)*2-1)", 3);
  std::vector<VS::Heard> heard = VS::hear(chord);
  // One entry per second of sound: the 4 s chord gives four, the 3 s noise three.
  ASSERT_EQ(heard.size(), 4u);
  for (const VS::Heard& h : heard) {
    EXPECT_GE(h.music, 0.4);
    EXPECT_TRUE(h.instruments.empty());
    EXPECT_TRUE(h.others.empty());
  }
  // The voice detector hears a chord voiced; where music was heard, that is no speech.
  for (const VS::Heard& h : heard) EXPECT_EQ(h.speech, 0);
  std::vector<VS::Heard> hiss = VS::hear(noise);
  ASSERT_EQ(hiss.size(), 3u);
  // The opposite case to the chord: music stays under 0.4, so the voice detector's reading is
  // kept.
  for (const VS::Heard& h : hiss) {
    EXPECT_LT(h.music, 0.4);
    EXPECT_GE(h.speech, 0.5);
  }
  EXPECT_THROW(VS::hear(folder / "gone.wav"), KorvessanError);
}

TEST(VideoStudyingListen, ASoundIsMeasuredHeardAndListenedTo) {
  TestFolder folder;
  // A 1 kHz tone at −20 dBFS in one channel reads −23.0 LUFS.
  fs::path tone = madeSound(folder / "tone.wav", "0.1*sin(2*PI*1000*t)", 5, 48000);
  MediaAsset asset = MediaInspector::inspect(tone, std::nullopt);
  std::optional<VS::Listened> listened = VS::listen(asset, folder / "cache");
  ASSERT_TRUE(listened);
  ASSERT_TRUE(listened->meter);
  ASSERT_TRUE(listened->meter->integrated());
  EXPECT_NEAR(*listened->meter->integrated(), -23.0, 0.2);
  EXPECT_EQ(listened->heard.size(), 5u);
  ASSERT_TRUE(listened->features);
  // Five seconds give about 100 levels, which is 20 a second or one every 50 ms.
  EXPECT_NEAR(double(listened->features->levels.size()), 100, 1);
  // The decoded copy stays for the next listening.
  size_t cached = 0;
  for (const auto& entry : fs::directory_iterator(folder / "cache")) cached += entry.is_regular_file();
  EXPECT_GE(cached, 1u);
  EXPECT_NEAR(*VS::loudness(tone).integrated(), -23.0, 0.2);
}

TEST(VideoStudyingListen, AnAssetWithoutSoundIsNotListenedToAndTouchesNoCache) {
  TestFolder folder;
  fs::path clip = folder / "clip.mp4";
  // The only input is a picture generator, so the clip has no audio stream.
  ffmpeg({"-f", "lavfi", "-i", "testsrc=s=32x32:r=10:d=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
          "yuv420p", clip.string()});
  MediaAsset asset = MediaInspector::inspect(clip, std::nullopt);
  // A silent asset is an ordinary empty answer for listen, which must return before it creates the
  // cache folder. Asking for loudness directly is an error instead.
  EXPECT_FALSE(VS::listen(asset, folder / "cache"));
  EXPECT_FALSE(fs::exists(folder / "cache"));
  EXPECT_THROW(VS::loudness(clip), KorvessanError);
}

}  // namespace
}  // namespace korvessan
