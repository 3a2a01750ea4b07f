/*
 * Encodes three-second stereo tones with ffmpeg, opens each through TakeSource and checks the
 * reported duration and frame rate, a frame that carries no pixels and half a second of audible
 * samples. A second test hands the same constructor a text file and expects the project's own
 * error with its code. Files live in a TestFolder declared ahead of the source that reads them.
 */
#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/play/TakeSource.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Root mean square over all samples, channels taken together; an empty list gives 0 instead of a
// division by zero.
double loudness(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Files of sound alone play their sound under no picture.
TEST(TakeSource, ASoundFilePlaysItsSoundWithEmptyFrames) {
  TestFolder folder;
  struct Case {
    const char* name;
    std::vector<std::string> encode;
  };
  const std::vector<Case> cases = {
      {"take.wav", {"-c:a", "pcm_s16le"}},
      {"take.m4a", {"-c:a", "aac"}},
      {"take.flac", {"-c:a", "flac"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = folder / c.name;
    std::vector<std::string> arguments = {"-f",  "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                                          "-ac", "2"};
    arguments.insert(arguments.end(), c.encode.begin(), c.encode.end());
    arguments.push_back(file.string());
    ffmpeg(arguments);
    play::TakeSource source(file);
    // The margin leaves room for AAC, which stores whole packets and may run slightly past three
    // seconds.
    EXPECT_NEAR(source.duration(), 3.0, 0.05);
    EXPECT_TRUE(source.hasSound());
    EXPECT_GT(source.frameRate(), 0);
    play::VideoFrame frame = source.frame(1.0);
    EXPECT_EQ(frame.width, 0);
    EXPECT_EQ(frame.height, 0);
    EXPECT_FALSE(frame.rgba);
    std::vector<float> sound = source.sound(1.0, 1.5);
    EXPECT_EQ(sound.size(), size_t(play::soundRate / 2 * play::soundChannels));
    // A full-scale sine from lavfi is at 1/8: its loudness is about 0.088.
    EXPECT_GT(loudness(sound), 0.05);
  }
}

TEST(TakeSource, AFileItCannotReadIsAMediaError) {
  TestFolder folder;
  fs::path junk = folder / "junk.wav";
  std::ofstream(junk) << "RIFF but not really";
  try {
    play::TakeSource source(junk);
    // Reached only if the constructor returns; without it a source that opened would pass.
    FAIL() << "a file that is no media opened";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "media_error");
  }
}

}  // namespace
}  // namespace korvessan
