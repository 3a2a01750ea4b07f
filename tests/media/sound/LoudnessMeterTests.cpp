/*
 * Measures known signals with the loudness meter and checks integrated and short-term loudness,
 * sample peaks and true peaks. Samples are interleaved floats, made in the tests or by ffmpeg, and
 * go in through add(), which may be called many times before the results are read. A meter keeps
 * what it has heard, so each signal gets one of its own. The expected values come from three
 * places: arithmetic on simple signals, a second meter fed the same sound in another form, and
 * libebur128 with ffmpeg's ebur128 filter.
 */
#include "media/sound/LoudnessMeter.hpp"

#include "media/MediaFixtures.hpp"
#include "support/TestFolder.hpp"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace korvessan {
namespace {

namespace fs = std::filesystem;

// A full-scale sine in the channels switched on and silence in the rest; on needs an entry for
// each channel. The frame count is rounded, not truncated, so a product a hair below a whole
// number doesn't lose a frame.
std::vector<float> sine(double rate, int channels, double seconds, std::vector<bool> on, double hz = 997) {
  size_t frames = static_cast<size_t>(std::llround(rate * seconds));
  std::vector<float> out(frames * channels);
  for (size_t n = 0; n < frames; ++n)
    for (int c = 0; c < channels; ++c)
      out[n * channels + c] = on[c] ? static_cast<float>(std::sin(2 * std::numbers::pi * hz * n / rate)) : 0.0f;
  return out;
}

TEST(LoudnessMeter, StandardCases) {
  LoudnessMeter one(48000, 2), both(48000, 2);
  one.add(sine(48000, 2, 5, {true, false}));
  both.add(sine(48000, 2, 5, {true, true}));
  // A full-scale sine has a mean square of 1/2, and 10 * log10(1/2) = -3.01. The second channel
  // doubles the power, which gives 0.
  EXPECT_NEAR(*one.integrated(), -3.01, 0.02);
  EXPECT_NEAR(*both.integrated(), 0.0, 0.02);

  // A quarter-rate sine sampled 45 degrees off its crests.
  LoudnessMeter crests(48000, 1);
  // At 45 degrees a sine stands at 0.7071 of its crest, so samples of 1 mean crests of 1.414, 3.01
  // dB higher. The sample peak must miss this and the true peak must find it.
  std::vector<float> pattern;
  for (int i = 0; i < 12000; ++i) pattern.insert(pattern.end(), {1, 1, -1, -1});
  crests.add(pattern);
  EXPECT_NEAR(crests.samplePeakDBFS(), 0.0, 1e-9);
  EXPECT_NEAR(crests.truePeakDBTP(), 3.1, 0.1);

  // Integrated loudness is taken over blocks of 0.4 s: the shorter sound has no whole block and so
  // no value, the other has exactly one.
  LoudnessMeter short35(48000, 1), short40(48000, 1);
  short35.add(sine(48000, 1, 0.35, {true}));
  short40.add(sine(48000, 1, 0.4, {true}));
  EXPECT_FALSE(short35.integrated());
  EXPECT_TRUE(short35.shortTerm(1).empty());
  EXPECT_TRUE(short40.integrated());

  LoudnessMeter silence(48000, 2);
  silence.add(std::vector<float>(48000 * 2 * 4, 0.0f));
  EXPECT_FALSE(silence.integrated());
  // Silence has no loudness at all, but its peaks are a number: -240 stands in for minus infinity.
  EXPECT_EQ(silence.samplePeakDBFS(), -240);
  EXPECT_EQ(silence.truePeakDBTP(), -240);
  for (const auto& s : silence.shortTerm(1)) EXPECT_FALSE(s.lufs);

  LoudnessMeter two(48000, 1);
  two.add(sine(48000, 1, 2, {true}));
  // A sound shorter than the 3 s window still gets one value, ending where the sound ends.
  ASSERT_EQ(two.shortTerm(1).size(), 1u);
  EXPECT_DOUBLE_EQ(two.shortTerm(1)[0].end, 2.0);
  LoudnessMeter ten(48000, 1);
  ten.add(sine(48000, 1, 10, {true}));
  std::vector<LoudnessMeter::ShortTerm> st = ten.shortTerm(1);
  // Windows end at 3, 4 and so on up to 10 s, which makes 8.
  ASSERT_EQ(st.size(), 8u);
  EXPECT_DOUBLE_EQ(st.front().end, 3.0);
  EXPECT_DOUBLE_EQ(st.back().end, 10.0);
  // A step below 0.1 s is raised to it: (10 - 3) / 0.1 + 1 = 71 values, where steps of 0.01 would
  // give 701.
  EXPECT_EQ(ten.shortTerm(0.01).size(), 71u);

  // Steps are a tenth of the rate, whatever the rate.
  LoudnessMeter cd(44100, 1);
  cd.add(sine(44100, 1, 0.5, {true}));
  EXPECT_EQ(cd.peaks(0.1).size(), 5u);
  EXPECT_DOUBLE_EQ(cd.seconds(), 0.5);
  LoudnessMeter half(22050, 1);
  // A tenth of a second is 2205 frames here. The 10 frames left over don't make a step, so three
  // peaks come back.
  half.add(std::vector<float>(2205 * 3 + 10, 0.5f));
  EXPECT_EQ(half.peaks(0.1).size(), 3u);

  // The fourth of six channels counts for peaks, not for loudness.
  LoudnessMeter six(48000, 6), sixLFE(48000, 6);
  six.add(sine(48000, 6, 1, {true, false, false, false, false, false}));
  sixLFE.add(sine(48000, 6, 1, {true, false, false, true, false, false}));
  EXPECT_DOUBLE_EQ(*six.integrated(), *sixLFE.integrated());
  EXPECT_NEAR(sixLFE.samplePeakDBFS(), 0, 0.01);
}

TEST(LoudnessMeter, BufferSizeChangesNothing) {
  std::vector<float> noise(48000 * 2);
  uint32_t state = 12345;
  for (float& x : noise) {
    state = state * 1664525u + 1013904223u;
    // The state read as signed and divided by 2^31 lies in -1 to 1, so the noise stays within half
    // of full scale.
    x = static_cast<float>(static_cast<int32_t>(state) / 2147483648.0 * 0.5);
  }
  LoudnessMeter whole(48000, 2), framewise(48000, 2);
  whole.add(noise);
  // The second argument counts samples over all channels, so 2 is one stereo frame. Filters,
  // blocks and peaks must carry over from call to call for the results below to be equal exactly,
  // not just nearly.
  for (size_t i = 0; i < noise.size(); i += 2) framewise.add(noise.data() + i, 2);
  EXPECT_EQ(whole.integrated(), framewise.integrated());
  EXPECT_EQ(whole.truePeakDBTP(), framewise.truePeakDBTP());
  EXPECT_EQ(whole.samplePeakDBFS(), framewise.samplePeakDBFS());
  ASSERT_EQ(whole.peaks(0.1).size(), framewise.peaks(0.1).size());
  for (size_t i = 0; i < whole.peaks(0.1).size(); ++i)
    EXPECT_EQ(whole.peaks(0.1)[i].dBTP, framewise.peaks(0.1)[i].dBTP);
  EXPECT_EQ(whole.seconds(), framewise.seconds());
}

// The stereo mix takes a path of its own: a four-channel meter, whose two
// last channels are silent and weigh 1 like the first two, must read the
// same sound to the last bit, over loud noise whose true peaks clip.
TEST(LoudnessMeter, AStereoMixReadsAsTheSameSoundAmongSilentChannels) {
  // Longer than 3 s, so there are full short-term windows, and 123 frames past a whole number of
  // steps, so the end falls inside one.
  const size_t frames = 48000 * 5 + 123;
  std::vector<float> stereo(frames * 2), four(frames * 4, 0.0f);
  uint32_t state = 99;
  for (size_t n = 0; n < frames; ++n)
    for (int c = 0; c < 2; ++c) {
      state = state * 1664525u + 1013904223u;
      // Louder in the second half, and the right side quieter.
      double scale = (n < frames / 2 ? 0.3 : 1.0) * (c ? 0.6 : 1.0);
      float x = static_cast<float>(static_cast<int32_t>(state) / 2147483648.0 * scale);
      stereo[n * 2 + c] = x;
      four[n * 4 + c] = x;
    }
  LoudnessMeter two(48000, 2), wide(48000, 4);
  // Blocks of uneven size, as a mixer hands them on.
  for (size_t at = 0; at < frames;) {
    // Blocks of 997 frames don't line up with the 4800 frames of a tenth of a second, so steps end
    // in mid-block. The last block has the remaining 843.
    size_t n = std::min<size_t>(frames - at, 997);
    two.add(stereo.data() + at * 2, n * 2);
    wide.add(four.data() + at * 4, n * 4);
    at += n;
  }
  ASSERT_TRUE(two.integrated());
  EXPECT_EQ(two.integrated(), wide.integrated());
  EXPECT_EQ(two.truePeakDBTP(), wide.truePeakDBTP());
  // Shows that the loudest point lies between samples, so the true peaks compared here do depend
  // on the oversampling.
  EXPECT_GT(two.truePeakDBTP(), two.samplePeakDBFS());
  EXPECT_EQ(two.samplePeakDBFS(), wide.samplePeakDBFS());
  EXPECT_EQ(two.seconds(), wide.seconds());
  auto shortTwo = two.shortTerm(0.5), shortWide = wide.shortTerm(0.5);
  ASSERT_EQ(shortTwo.size(), shortWide.size());
  for (size_t i = 0; i < shortTwo.size(); ++i) EXPECT_EQ(shortTwo[i].lufs, shortWide[i].lufs) << i;
  auto peaksTwo = two.peaks(0.1), peaksWide = wide.peaks(0.1);
  ASSERT_EQ(peaksTwo.size(), peaksWide.size());
  for (size_t i = 0; i < peaksTwo.size(); ++i) EXPECT_EQ(peaksTwo[i].dBTP, peaksWide[i].dBTP) << i;
}

// Takes the file's bytes as floats; a few odd bytes at the end would be dropped.
std::vector<float> readFloats(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// The integrated loudness ffmpeg's ebur128 filter prints in its summary.
double ffmpegIntegrated(const fs::path& file) {
  auto r = testing::runProgram({"ffmpeg", "-nostdin", "-i", file.string(), "-af", "ebur128", "-f", "null", "-"});
  // The filter also prints running values with an I: of their own, so the search starts from the
  // last summary heading. The number after it is read up to its unit.
  size_t summary = r.err.rfind("Integrated loudness:");
  size_t at = r.err.find("I:", summary);
  return std::stod(r.err.substr(at + 2));
}

TEST(LoudnessMeter, AgreesWithTheOracles) {
  testing::TestFolder folder;
  struct Case {
    const char* name;
    std::string source;
    int channels;
  };
  // In the second case the quiet half is about 44 dB below the loud one: over the absolute gate of
  // -70 LUFS but under the relative gate, so it tests that gating leaves it out. The backslashes
  // keep ffmpeg from taking the commas as separators between filters.
  std::vector<Case> cases{
      {"pink noise", "anoisesrc=c=pink:a=0.3:d=12:r=48000,aformat=channel_layouts=stereo", 2},
      {"loud then quiet", "aevalsrc=if(lt(t\\,5)\\,0.5\\,0.003)*sin(2*PI*440*t):s=48000:d=10", 1},
      {"5.1", "anoisesrc=c=pink:a=0.2:d=8:r=48000,aformat=channel_layouts=5.1", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path wav = folder / "f.wav", raw = folder / "f.raw";
    testing::ffmpeg({"-f", "lavfi", "-i", c.source, "-c:a", "pcm_f32le", wav.string()});
    testing::ffmpeg({"-i", wav.string(), "-f", "f32le", raw.string()});
    std::vector<float> samples = readFloats(raw);
    LoudnessMeter meter(48000, c.channels);
    meter.add(samples);

    ebur128_state* st = ebur128_init(c.channels, 48000, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_SAMPLE_PEAK);
    // The library counts frames, not samples, hence the division by the channels.
    ebur128_add_frames_float(st, samples.data(), samples.size() / c.channels);
    double global = 0, shortTerm = 0, peak = 0;
    ebur128_loudness_global(st, &global);
    ebur128_loudness_shortterm(st, &shortTerm);
    for (int ch = 0; ch < c.channels; ++ch) {
      double p = 0;
      ebur128_sample_peak(st, ch, &p);
      // The library gives a linear peak for each channel, the meter one in dB over all of them.
      peak = std::max(peak, p);
    }
    ebur128_destroy(&st);

    ASSERT_TRUE(meter.integrated());
    EXPECT_NEAR(*meter.integrated(), global, 0.1);
    EXPECT_NEAR(*meter.integrated(), ffmpegIntegrated(wav), 0.1);
    ASSERT_TRUE(meter.shortTerm(1).back().lufs);
    // The last short-term value covers the final 3 s, as the library's does once it has been given
    // everything.
    EXPECT_NEAR(*meter.shortTerm(0.1).back().lufs, shortTerm, 0.1);
    EXPECT_NEAR(meter.samplePeakDBFS(), 20 * std::log10(peak), 1e-6);
    fs::remove(wav);
    fs::remove(raw);
  }
}

TEST(LoudnessMeter, OversamplerTaps) {
  const std::vector<double>& taps = LoudnessMeter::phases();
  // Three phases of 12 taps each.
  ASSERT_EQ(taps.size(), 36u);
  // The middle phase starts at tap 12 and is symmetric, so six values describe it: 0.625208 stands
  // at taps 17 and 18. The six add up to 0.5 and the phase to 1, which keeps a constant signal's
  // level.
  const double half[] = {-0.000985, 0.010350, -0.033673, 0.080066, -0.180966, 0.625208};
  for (int m = 0; m < 6; ++m) {
    EXPECT_NEAR(taps[12 + m], half[m], 1e-6);
    EXPECT_NEAR(taps[12 + 11 - m], half[m], 1e-6);
  }
}

}  // namespace
}  // namespace korvessan
