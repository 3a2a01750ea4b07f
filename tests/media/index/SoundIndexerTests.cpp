/*
 * Turns short recordings into labelled stretches of sound and a loudness value for each second,
 * and checks both. Two tests feed plain values to the label table and to the step that joins
 * windows. The others synthesise or load real audio, inspect it into a take and pass it through
 * analyze, then look at the stretches, the levels and the decoded copy left in the cache folder.
 * Each of those has a temporary folder of its own, so no test finds a copy that another one
 * decoded.
 */
#include "media/MediaFixtures.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan::SoundIndexer {
namespace {

namespace fs = std::filesystem;
using korvessan::testing::ffmpeg;

// The id is set here because the stretches found later have to carry it. "sine.wav" becomes id
// "take-sine" with the name "sine".
MediaAsset takeOf(const fs::path& file) {
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  take.id = "take-" + file.stem().string();
  take.name = file.stem().string();
  return take;
}

MediaAsset sound(const fs::path& folder, const std::string& name, const std::string& expression, double seconds,
                 const std::string& layout = "mono") {
  const fs::path file = folder / (name + ".wav");
  // The expression is pasted into a filter description, so a comma inside it must arrive with a
  // backslash before it. A stereo layout takes one expression per channel, parted by "|".
  ffmpeg({"-f", "lavfi", "-i", "aevalsrc=" + expression + ":s=48000:c=" + layout + ":d=" + std::to_string(seconds),
          file.string()});
  return takeOf(file);
}

double covered(const std::vector<IndexSound>& sounds, SoundKind kind) {
  double total = 0;
  for (const IndexSound& s : sounds)
    if (s.kind == kind) total += s.end - s.start;
  return total;
}

TEST(SoundIndexer, KindsOfLabels) {
  const struct {
    const char* label;
    // No value means that the label belongs to no kind. Upper case still matches, and where a
    // label holds two words one wins: "laughing_speech" is laughter, "wind_chime_music" is wind.
    std::optional<SoundKind> kind;
  } cases[] = {{"silence", SoundKind::silence},
               {"SPEECH", SoundKind::speech},
               {"baby_laughter", SoundKind::laughter},
               {"laughing_speech", SoundKind::laughter},
               {"chuckle_chortle", SoundKind::laughter},
               {"crowd", SoundKind::speech},
               {"applause", SoundKind::applause},
               {"finger_snapping", SoundKind::applause},
               {"wind_chime_music", SoundKind::wind},
               {"rustling_leaves", SoundKind::wind},
               {"car_horn", SoundKind::traffic},
               {"horn", SoundKind::traffic},
               {"train_whistle", SoundKind::traffic},
               {"hip_hop_music", SoundKind::music},
               {"piano", SoundKind::music},
               {"humming", SoundKind::music},
               {"noise", std::nullopt},
               {"speech_synthesizer", SoundKind::music},
               {"dog_bark", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(kind(c.label), c.kind);
  }
}

TEST(SoundIndexer, WindowsJoinIntoStretches) {
  // The list of labels stays empty: joining needs only the window's own label and confidence.
  auto w = [](double start, const char* label, double confidence) {
    return Window{start, start + 1, label, confidence, {}};
  };
  const struct {
    const char* name;
    std::vector<Window> windows;
    // One level in decibels per second, indexed by the second. Here -60 counts as quiet and -50
    // doesn't, and a second past the end of the curve is not quiet.
    std::vector<float> loudness;
    // Windows 0–1 and 1.7–2.7 leave a gap of 0.7 s and join, keeping the higher confidence, 0.8.
    // From 1.75 the gap is 0.75 s and both stay. In the last case second 0 is quiet but has no
    // window, so no silence stretch comes of it.
    std::vector<IndexSound> expected;
  } cases[] = {
      {"out of order, joined",
       {w(1, "speech", 0.9), w(0, "speech", 0.6)},
       {},
       {{"a", 0, 2, SoundKind::speech, "speech", 0.9}}},
      {"a 0.75-s gap stays apart",
       {w(0, "music", 0.5), w(1.75, "music", 0.5)},
       {},
       {{"a", 0, 1, SoundKind::music, "music", 0.5}, {"a", 1.75, 2.75, SoundKind::music, "music", 0.5}}},
      {"a 0.7-s gap joins",
       {w(0, "music", 0.5), w(1.7, "music", 0.8)},
       {},
       {{"a", 0, 2.7, SoundKind::music, "music", 0.8}}},
      {"a skipped window keeps two apart",
       {w(0, "speech", 1), w(1, "noise", 1), w(2, "speech", 1)},
       {},
       {{"a", 0, 1, SoundKind::speech, "speech", 1}, {"a", 2, 3, SoundKind::speech, "speech", 1}}},
      {"quiet seconds are silence whatever was heard",
       {w(0, "speech", 0.4), w(1, "music", 0.3), w(2, "speech", 0.5)},
       {-60, -70, -50},
       {{"a", 0, 2, SoundKind::silence, "silence", 1}, {"a", 2, 3, SoundKind::speech, "speech", 0.5}}},
      {"beyond the curve is never quiet",
       {w(3, "noise", 1), w(4, "music", 0.6)},
       {-90},
       {{"a", 4, 5, SoundKind::music, "music", 0.6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(merge(c.windows, c.loudness, "a"), c.expected);
  }
}

TEST(SoundIndexer, ASineAtHalfScaleIsMinusNineDecibelsEachSecond) {
  korvessan::testing::TestFolder folder;
  const MediaAsset take = sound(folder.path(), "sine", "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)", 2.5, "stereo");
  const Analysis heard = analyze(take, folder / "Audio");
  // The half second at the end gets a value of its own, measured over the samples it has: spread
  // over a full second it would read about 3 dB lower. A sine of peak 0.5 has an RMS of 0.354,
  // which is -9.03 dB.
  ASSERT_EQ(heard.loudness.size(), 3u);
  for (float level : heard.loudness) EXPECT_NEAR(level, -9.03, 0.01);
  // The decoded copy stays in the cache under its own name.
  EXPECT_TRUE(fs::exists(folder / "Audio" / AudioProcessor::cacheName(take, take.audio.front().id)));
}

TEST(SoundIndexer, ASpokenSentenceIsSpeechAndNotMusic) {
  korvessan::testing::TestFolder folder;
  const fs::path spoken = folder / "spoken.wav";
  const auto said = korvessan::testing::runProgram(
      {"espeak-ng", "-w", spoken.string(),
       "The harbour was quiet this morning, and the boats came in slowly before the rain. "
       "Nobody on the pier said a word about the storm that was coming."});
  ASSERT_EQ(said.status, 0) << said.err;
  const MediaAsset take = takeOf(spoken);
  const Analysis heard = analyze(take, folder / "Audio");
  const double length = take.duration.seconds();
  // Pauses may go unlabelled, so 60% of the length is enough, while not one stretch of music is
  // allowed.
  EXPECT_GE(covered(heard.sounds, SoundKind::speech), 0.6 * length);
  EXPECT_EQ(covered(heard.sounds, SoundKind::music), 0);
  for (const IndexSound& s : heard.sounds) EXPECT_EQ(s.assetID, take.id);
}

TEST(SoundIndexer, AHeldChordUnderAMelodyIsMusicAndNotSpeech) {
  korvessan::testing::TestFolder folder;
  // A major chord held for 20 s, a five-note melody over it, a note every 0.4 s.
  const std::string chord = "0.12*(sin(2*PI*220*t)+sin(2*PI*277.18*t)+sin(2*PI*329.63*t))";
  // The note number runs 0 to 4 in steps of two semitones: at 1.0 s floor(2.5) is 2, so the pitch
  // is 440 · 2^(4/12), about 554 Hz. Chord and melody peak at 0.36 + 0.3 = 0.66 and can't clip.
  const std::string melody = "0.3*sin(2*PI*440*pow(2\\,2*mod(floor(t/0.4)\\,5)/12)*t)";
  const MediaAsset take = sound(folder.path(), "music", chord + "+" + melody, 20);
  const Analysis heard = analyze(take, folder / "Audio");
  std::string seen;
  // The decoded copy is classified again just to list what was heard in each window, printed if
  // the music falls short.
  for (const Window& w : classify(folder / "Audio" / AudioProcessor::cacheName(take, take.audio.front().id)))
    for (const Label& l : w.labels)
      seen += l.label + " " + std::to_string(l.confidence) + (&l == &w.labels.back() ? "\n" : ", ");
  EXPECT_GE(covered(heard.sounds, SoundKind::music), 16) << seen;
  EXPECT_EQ(covered(heard.sounds, SoundKind::speech), 0);
}

TEST(SoundIndexer, DigitalSilenceIsOneSilenceStretch) {
  korvessan::testing::TestFolder folder;
  const MediaAsset take = sound(folder.path(), "quiet", "0", 5);
  const Analysis heard = analyze(take, folder / "Audio");
  ASSERT_EQ(heard.sounds.size(), 1u);
  EXPECT_EQ(heard.sounds[0].kind, SoundKind::silence);
  EXPECT_EQ(heard.sounds[0].label, "silence");
  EXPECT_EQ(heard.sounds[0].confidence, 1);
  EXPECT_DOUBLE_EQ(heard.sounds[0].start, 0);
  EXPECT_NEAR(heard.sounds[0].end, 5, 0.011);
  // Zero samples have no finite level in decibels, so they read as the floor of -90. Five values
  // also mean that no sixth, partial second was added.
  EXPECT_EQ(heard.loudness, std::vector<float>(5, -90.f));
}

TEST(SoundIndexer, TheFirstUnmutedStreamIsHeardOrTheFirstWhenAllAreMuted) {
  korvessan::testing::TestFolder folder;
  MediaAsset take = takeOf(korvessan::testing::fixture("twosound.mov"));
  ASSERT_EQ(take.audio.size(), 2u);
  take.audio[0].settings.muted = true;
  // The cached file's name is what tells which stream was decoded. Each call gets a new folder, or
  // a copy left by the call before could pass for this one's.
  analyze(take, folder / "second");
  EXPECT_TRUE(fs::exists(folder / "second" / AudioProcessor::cacheName(take, take.audio[1].id)));
  EXPECT_FALSE(fs::exists(folder / "second" / AudioProcessor::cacheName(take, take.audio[0].id)));
  take.audio[1].settings.muted = true;
  analyze(take, folder / "first");
  EXPECT_TRUE(fs::exists(folder / "first" / AudioProcessor::cacheName(take, take.audio[0].id)));
  // Without sound nothing is decoded.
  take.audio.clear();
  // A take without streams must give empty results and not even create the cache folder.
  const Analysis none = analyze(take, folder / "none");
  EXPECT_TRUE(none.sounds.empty());
  EXPECT_TRUE(none.loudness.empty());
  EXPECT_FALSE(fs::exists(folder / "none"));
}

TEST(SoundIndexer, ATruncatedDecodedFileFailsTheWholeCall) {
  korvessan::testing::TestFolder folder;
  const MediaAsset take = sound(folder.path(), "tone", "0.2*sin(2*PI*300*t)", 3);
  const fs::path decoded = AudioProcessor::extract(take, take.audio.front().id, folder / "Audio");
  // analyze looks for its decoded copy under this same name and uses the one it finds, which is
  // how the cut reaches it. It has to throw instead of returning part of a result.
  fs::resize_file(decoded, 12);
  EXPECT_THROW(analyze(take, folder / "Audio"), KorvessanError);
}

}  // namespace
}  // namespace korvessan::SoundIndexer
