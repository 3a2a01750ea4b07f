// Listening to sounds the real ffmpeg makes: the streams, their chunk
// invariance, key, tempo (against aubio's), levels, hits and risers.

#include "media/music/MusicFixtures.hpp"
#include "media/music/MusicListening.hpp"

#include "core/KorvessanError.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace korvessan::testing {
namespace {

namespace ML = MusicListening;

TEST(MusicListening, SilenceIsMinus140WithNoOnsetsNotesKeyOrTempo) {
  TestFolder folder;
  auto file = madeSound(folder / "silence.wav", "0", 10);
  ML::Features f = ML::features(file);
  // 10 s at 12 kHz: 120,000 samples.
  ASSERT_EQ(f.levels.size(), 200u);
  EXPECT_EQ(f.onsets.size(), (120000u - 512) / 128 + 1);
  EXPECT_EQ(f.notes.size(), (120000u - 4096) / 2048 + 1);
  for (float level : f.levels) EXPECT_NEAR(level, -140, 0.001);
  for (float onset : f.onsets) EXPECT_EQ(onset, 0);
  std::array<float, 12> chroma = ML::notes(f, 0, 10);
  EXPECT_EQ(ML::key(std::vector<float>(chroma.begin(), chroma.end())), std::nullopt);
  EXPECT_EQ(ML::tempo(f.onsets), std::nullopt);
  EXPECT_FALSE(ML::hit(f, 5));
  EXPECT_FALSE(ML::riser(f, 5));
}

TEST(MusicListening, StreamsDoNotDependOnHowTheSoundIsCut) {
  TestFolder folder;
  auto file = madeSound(folder / "chord.wav", "0.3*sin(2*PI*261.63*t)+0.2*sin(2*PI*392*t)+0.05*(random(0)*2-1)", 6);
  std::vector<float> samples = ML::samples(file);
  ASSERT_NEAR(static_cast<double>(samples.size()), 72000, 16);
  ML::Reader whole;
  whole.add(samples);
  ML::Reader pieces;
  for (size_t at = 0; at < samples.size(); at += 4097)
    pieces.add(std::span<const float>(samples).subspan(at, std::min<size_t>(4097, samples.size() - at)));
  EXPECT_EQ(whole.onsets, pieces.onsets);
  EXPECT_EQ(whole.notes, pieces.notes);
  EXPECT_EQ(whole.levels, pieces.levels);
  // The decoder's own chunks give the same streams too.
  ML::Features decoded = ML::features(file);
  EXPECT_EQ(decoded.onsets, whole.onsets);
  EXPECT_EQ(decoded.notes, whole.notes);
  EXPECT_EQ(whole.onsets.front(), 0);

  // Short sounds: under 512 samples nothing; 600 samples one level and one onset.
  ML::Reader tiny;
  tiny.add(std::span<const float>(samples).first(511));
  EXPECT_TRUE(tiny.onsets.empty() && tiny.notes.empty() && tiny.levels.empty());
  ML::Reader small;
  small.add(std::span<const float>(samples).first(600));
  EXPECT_EQ(small.levels.size(), 1u);
  EXPECT_EQ(small.onsets.size(), 1u);
  EXPECT_TRUE(small.notes.empty());
}

TEST(MusicListening, SpectrumMagnitudesHaveThePackedScale) {
  // A cosine exactly on bin 8 of 512: |X[8]| = Σ w[n]·cos²… = size/4 with the Hann window.
  std::vector<float> frame(512);
  for (int n = 0; n < 512; ++n) frame[static_cast<size_t>(n)] = std::cos(2 * M_PI * 8 * n / 512.0);
  ML::Spectrum spectrum(512);
  std::vector<float> m = spectrum.magnitudes(frame, 0);
  ASSERT_EQ(m.size(), 256u);
  EXPECT_NEAR(m[8], 2 * 512 / 4.0, 0.01);
  EXPECT_NEAR(m[7], 2 * 512 / 8.0, 0.01);  // the window's side bins hold half
  // A constant: X[0] = Σ w = size/2, doubled in the first slot.
  std::vector<float> ones(512, 1.0f);
  EXPECT_NEAR(spectrum.magnitudes(ones, 0)[0], 512, 0.01);
}

TEST(MusicListening, KeysOfProfilesAndOfChordsFfmpegPlays) {
  std::vector<float> major{6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f};
  std::vector<float> minor{6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f};
  EXPECT_EQ(ML::key(major), "C major");
  std::vector<float> aMinor(12);
  for (size_t i = 0; i < 12; ++i) aMinor[(i + 9) % 12] = minor[i];
  EXPECT_EQ(ML::key(aMinor), "A minor");
  EXPECT_EQ(ML::key(std::vector<float>(11, 1.0f)), std::nullopt);
  EXPECT_EQ(ML::key(std::vector<float>(12, 0.0f)), std::nullopt);
  // C major and A minor share their notes: an even mix of both profiles is no clear key.
  std::vector<float> both(12);
  for (size_t i = 0; i < 12; ++i) both[i] = major[i] + aMinor[i];
  EXPECT_EQ(ML::key(both), std::nullopt);

  TestFolder folder;
  struct Case {
    const char* name;
    const char* expression;
    const char* key;
  };
  // Arpeggios over their tonic's drone, each note a sine.
  auto tone = [](double f, double gain) { return fmt::format("{}*sin(2*PI*{}*t)", gain, f); };
  std::string cMajor = tone(261.63, 0.3) + "+" + tone(329.63, 0.15) + "+" + tone(392.0, 0.2) + "+" + tone(130.81, 0.2) +
                       "+" + tone(440.0, 0.05) + "+" + tone(293.66, 0.05);
  std::string aMinorChord = tone(220.0, 0.3) + "+" + tone(261.63, 0.2) + "+" + tone(329.63, 0.2) + "+" +
                            tone(110.0, 0.2) + "+" + tone(246.94, 0.05) + "+" + tone(392.0, 0.04);
  for (const Case& c : {Case{"c", cMajor.c_str(), "C major"}, Case{"a", aMinorChord.c_str(), "A minor"}}) {
    SCOPED_TRACE(c.key);
    ML::Features f = ML::features(madeSound(folder / (std::string(c.name) + ".wav"), c.expression, 8));
    std::array<float, 12> chroma = ML::notes(f, 0, 8);
    EXPECT_EQ(ML::key(std::vector<float>(chroma.begin(), chroma.end())), c.key);
  }
}

double aubioTempo(const std::filesystem::path& file) {
  ProgramResult run = runProgram({"aubio", "tempo", file.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(run.out, m, std::regex("([0-9.]+) bpm"))) << run.out;
  return m.empty() ? 0 : std::stod(m[1]);
}

TEST(MusicListening, AClickAt120BeatsAMinuteIsHeardAt120LikeAubioHearsIt) {
  TestFolder folder;
  auto file = madeSound(folder / "click.wav", clickTrack, 30);
  ML::Features f = ML::features(file);
  std::optional<double> tempo = ML::tempo(f.onsets);
  ASSERT_TRUE(tempo);
  EXPECT_NEAR(*tempo, 120, 0.5);
  double oracle = aubioTempo(file);
  EXPECT_NEAR(*tempo / oracle, 1, 0.02) << oracle;
  // Fewer than 750 frames (8 s) give no tempo.
  EXPECT_EQ(ML::tempo(std::span<const float>(f.onsets).first(749)), std::nullopt);
  EXPECT_TRUE(ML::tempo(std::span<const float>(f.onsets).first(750)));
  // Quiet frames are taken out of the pulse: all of them leave none.
  std::vector<bool> quiet(f.onsets.size(), true);
  EXPECT_EQ(ML::tempo(f.onsets, &quiet), std::nullopt);
  // A click is a hit; the stretch between two clicks isn't, nor is the start.
  EXPECT_TRUE(ML::hit(f, 10.0));
  EXPECT_FALSE(ML::hit(f, 10.25));
  EXPECT_FALSE(ML::hit(f, 1.0));
}

TEST(MusicListening, MasksLevelsAndRisers) {
  // Frames of 512 every 128: a frame counts when its centre (128k + 256) is inside.
  std::vector<bool> flags = ML::mask({{0.1, 0.2}}, 100, 512, 128);
  int64_t first = -1, last = -1;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) {
      if (first < 0) first = static_cast<int64_t>(i);
      last = static_cast<int64_t>(i);
    }
  EXPECT_EQ(first, 8);  // ⌈(1200 − 256)/128⌉
  EXPECT_EQ(last, 16);  // ⌊(2400 − 256)/128⌋
  // Ranges wholly after or before the frames mark none of them.
  EXPECT_EQ(ML::mask({{5, 6}}, 10, 512, 128), std::vector<bool>(10, false));
  EXPECT_EQ(ML::mask({{-6, -5}}, 10, 512, 128), std::vector<bool>(10, false));

  ML::Features f;
  f.levels = {-10, -40, -20, -30, -5, -60};
  // Frames 0–2 are three levels (none); 0–3 four: the upper median is the third smallest.
  EXPECT_EQ(ML::level(f, {{0, 0.149}}), std::nullopt);
  EXPECT_EQ(ML::level(f, {{0, 0.199}}), -20);

  TestFolder folder;
  // A sine growing by 6 dB a second from 3 s, flat before.
  ML::Features rising =
      ML::features(madeSound(folder / "rise.wav", "0.01*sin(2*PI*440*t)*if(lt(t,3),1,pow(10,(t-3)*6/20))", 8));
  EXPECT_TRUE(ML::riser(rising, 6));
  EXPECT_FALSE(ML::riser(rising, 2.5));  // flat
  EXPECT_FALSE(ML::riser(rising, 2.0));  // before 2.05 s
  // Harmony: the stretch must be 24 s long; a chord change halfway is found there.
  ML::Features chords = ML::features(madeSound(
      folder / "chords.wav",
      "if(lt(t,20),0.3*sin(2*PI*261.63*t)+0.3*sin(2*PI*329.63*t),0.3*sin(2*PI*369.99*t)+0.3*sin(2*PI*466.16*t))", 40));
  EXPECT_TRUE(ML::changes(chords, 0, 23.9).empty());
  std::vector<double> changes = ML::changes(chords, 0, 40);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NEAR(changes[0], 20, 1);
}

TEST(MusicListening, AFileWithoutSoundCantBeRead) {
  TestFolder folder;
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x64:d=1", "-c:v", "mpeg4", (folder / "picture.mov").string()});
  try {
    ML::samples(folder / "picture.mov");
    FAIL() << "read a file without sound";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "audio_unreadable");
    EXPECT_EQ(e.message(), "picture.mov can't be read.");
  }
  // A file that isn't there gives the reader's own error.
  EXPECT_THROW(ML::samples(folder / "missing.wav"), KorvessanError);
}

}  // namespace
}  // namespace korvessan::testing
