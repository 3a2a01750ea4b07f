#include "media/speech/LocalTranscriber.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/HubStandIn.hpp"
#include "media/footage/HubCache.hpp"
#include "media/sound/SoundFixtures.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/speech/SpokenTake.hpp"
#include "support/HeldOpen.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace korvessan {
namespace {

namespace fs = std::filesystem;

// No speech model in the hub cache and the hub out of reach: English is
// heard by pocketsphinx, as where the model can't be had.
struct WithoutTheModel {
  testing::TestFolder hub;
  testing::ScopedEnv cache{"HF_HUB_CACHE", hub.path().string()};
  testing::ScopedEnv endpoint{"HF_ENDPOINT", "http://127.0.0.1:9"};
};

// pocketsphinx hears English, and the sound model, fetched by name as the
// first look fetches it, is in the hub cache.
struct WithOnlyTheSoundModel {
  static std::string soundModel() {
    testing::ScopedEnv fetched("KORVESSAN_SOUND_MODEL", std::nullopt);
    if (std::optional<fs::path> folder = SoundModel::installed()) return folder->string();
    return SoundModel::install().string();
  }
  testing::ScopedEnv sound{"KORVESSAN_SOUND_MODEL", soundModel()};
  WithoutTheModel none;
};

TEST(LocalTranscriber, HearsASpokenSentence) {
  WithoutTheModel none;
  testing::TestFolder folder;
  fs::path speech = folder / "speech.wav";
  auto said = testing::runProgram(
      {"espeak-ng", "-v", "en-us", "-s", "150", "-w", speech.string(), "the quick brown fox jumps over the lazy dog"});
  ASSERT_EQ(said.status, 0) << said.err;
  fs::path take = folder / "take.wav";
  testing::ffmpeg({"-i", speech.string(), "-af", "adelay=1000:all=1", take.string()});
  MediaAsset asset = MediaInspector::inspect(take, std::nullopt);

  SourceTranscript t = LocalTranscriber::transcribe(asset, asset.audio[0].id, "en-GB", folder / "Audio");
  EXPECT_EQ(t.provider, "apple-speech-analyzer");
  EXPECT_EQ(t.language, "en-US");
  ASSERT_GE(t.words.size(), 4u);
  EXPECT_GT(t.words.front().range.start.seconds(), 0.8);
  for (size_t i = 0; i < t.words.size(); ++i) {
    SCOPED_TRACE(t.words[i].text);
    EXPECT_THAT(t.words[i].id, ::testing::StartsWith("word-"));
    EXPECT_TRUE(MediaTime::zero < t.words[i].range.duration);
    EXPECT_LE(t.words[i].range.end(), asset.duration);
    EXPECT_THAT(t.words[i].text,
                ::testing::Not(::testing::AnyOf(::testing::HasSubstr("<"), ::testing::HasSubstr("("))));
    if (i > 0) {
      EXPECT_LE(t.words[i - 1].range.end(), t.words[i].range.start);
    }
  }
  // What it recognises is the engine's own; where it places words is ours.
}

// A hub that refuses the model: English is heard by pocketsphinx, and the
// refusal is said in the log and kept for the Engines pane, until the model
// is had.
// The kept refusal is read as the model's files are: a pipe put in its
// place, even as it is opened, says no refusal and never holds the Engines
// pane or a transcript that asks.
TEST(LocalTranscriber, AKeptRefusalThatIsNoFileSaysNoneAndNeverHolds) {
  testing::TestFolder folder;
  testing::ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  testing::ScopedEnv ours("XDG_CACHE_HOME", (folder / "cache").string());
  const fs::path kept = folder / "cache" / "korvessan" / "speech-model-refused.txt";
  fs::create_directories(kept.parent_path());
  const std::string sentence =
      "The speech model facebook/wav2vec2-base-960h isn\u2019t available from the model hub, so pocketsphinx "
      "transcribes English until it is.";
  struct Case {
    const char* name;
    std::function<void()> swap;
    std::string said;
  } cases[] = {
      {"the kept file", [] {}, sentence},
      {"a pipe",
       [&] {
         fs::remove(kept);
         ::mkfifo(kept.c_str(), 0600);
       },
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(kept);
    std::ofstream(kept) << "facebook/wav2vec2-base-960h";
    EXPECT_EQ(testing::saidWhenSwappedAtOpen(
                  kept, [] { return LocalTranscriber::refusedModel("en").value_or("none"); }, c.swap),
              c.said);
  }
}

TEST(LocalTranscriber, AModelTheHubRefusesIsSaid) {
  testing::HubStandIn hub({});
  testing::TestFolder folder;
  testing::ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  testing::ScopedEnv ours("XDG_CACHE_HOME", (folder / "cache").string());
  testing::ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
  testing::ScopedEnv logs("KORVESSAN_LOG_DIR", (folder / "log").string());
  fs::path speech = folder / "speech.wav";
  auto said = testing::runProgram({"espeak-ng", "-v", "en-us", "-w", speech.string(), "the quick brown fox"});
  ASSERT_EQ(said.status, 0) << said.err;
  MediaAsset asset = MediaInspector::inspect(speech, std::nullopt);
  EXPECT_EQ(LocalTranscriber::refusedModel("en"), std::nullopt);

  SourceTranscript t = LocalTranscriber::transcribe(asset, asset.audio[0].id, "en", folder / "Audio");
  EXPECT_FALSE(t.words.empty());
  const std::string sentence =
      "The speech model facebook/wav2vec2-base-960h isn\u2019t available from the model hub, so pocketsphinx "
      "transcribes English until it is.";
  EXPECT_EQ(LocalTranscriber::refusedModel("en-GB"), sentence);
  EXPECT_EQ(LocalTranscriber::refusedModel("fr"), std::nullopt);
  bool logged = false;
  for (int i = 0; i < 100 && !logged; ++i) {
    for (const std::string& line : KorvessanLog::tail(20)) logged = logged || line.find(sentence) != std::string::npos;
    if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(logged);
}

// Transcriptions run as jobs side by side: the recogniser's process-wide log
// once corrupted the heap when decoders were made on several threads at once.
TEST(LocalTranscriber, TakesTranscribedAtOnceEachHearTheirWords) {
  WithoutTheModel none;
  testing::TestFolder folder;
  fs::path speech = folder / "speech.wav";
  auto said = testing::runProgram({"espeak-ng", "-v", "en-us", "-s", "150", "-w", speech.string(), "one two three"});
  ASSERT_EQ(said.status, 0) << said.err;
  MediaAsset asset = MediaInspector::inspect(speech, std::nullopt);
  constexpr int rounds = 3, together = 6;
  for (int round = 0; round < rounds; ++round) {
    std::vector<size_t> heard(together, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < together; ++i)
      threads.emplace_back([&, i] {
        heard[i] =
            LocalTranscriber::transcribe(asset, asset.audio[0].id, "en-US", folder / ("Audio" + std::to_string(i)))
                .words.size();
      });
    for (auto& t : threads) t.join();
    for (int i = 0; i < together; ++i) EXPECT_GE(heard[i], 1u) << "round " << round << ", take " << i;
  }
}

// Decoders are kept between takes: one that heard a loud, fast take in
// another voice hears the next take word for word and time for time as a
// new decoder does.
TEST(LocalTranscriber, AKeptDecoderHearsATakeAsANewOneDoes) {
  WithoutTheModel none;
  testing::TestFolder folder;
  auto spoken = [&](const std::string& name, std::vector<std::string> voice, const std::string& text,
                    const std::string& filter) {
    fs::path speech = folder / (name + ".wav");
    voice.insert(voice.begin(), "espeak-ng");
    voice.insert(voice.end(), {"-w", speech.string(), text});
    auto said = testing::runProgram(voice);
    EXPECT_EQ(said.status, 0) << said.err;
    fs::path take = folder / (name + "-take.wav");
    testing::ffmpeg({"-i", speech.string(), "-af", filter, take.string()});
    return MediaInspector::inspect(take, std::nullopt);
  };
  const MediaAsset quiet = spoken("quiet", {"-v", "en-us", "-s", "150"}, "the quick brown fox jumps over the lazy dog",
                                  "adelay=700:all=1,volume=0.4");
  const MediaAsset loud = spoken("loud", {"-v", "en-gb+f3", "-s", "240", "-p", "80"},
                                 "seven sailors sold their silver ships at sunrise", "volume=6,apad=pad_dur=1");
  auto heard = [&](const MediaAsset& asset, const std::string& into) {
    std::vector<std::pair<std::string, std::pair<MediaTime, MediaTime>>> words;
    for (const TranscriptWord& w : LocalTranscriber::transcribe(asset, asset.audio[0].id, "en-US", folder / into).words)
      words.push_back({w.text, {w.range.start, w.range.duration}});
    return words;
  };
  LocalTranscriber::releaseDecoders();
  const auto fresh = heard(quiet, "Audio1");
  ASSERT_FALSE(fresh.empty());
  ASSERT_FALSE(heard(loud, "Audio2").empty());
  EXPECT_EQ(heard(quiet, "Audio3"), fresh);
}

// pocketsphinx hears words in any sound and is as sure of them as of real
// ones: where nobody speaks, a take gives no words all the same.
TEST(LocalTranscriber, NoWordsAreWrittenWhereNoOneSpeaks) {
  WithOnlyTheSoundModel sounds;
  testing::TestFolder folder;
  for (const std::string what : {"applause", "engine", "wind", "music", "typing", "siren", "piano"}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(testing::wordsHeardWithoutAVoice(what, folder.path()), "no_speech");
  }
}

// A voice over a tune or over traffic keeps every word the recogniser heard
// in it, where it heard it: the transcript is the one heard where nothing
// tells a voice from other sounds.
TEST(LocalTranscriber, AVoiceOverMusicOrTrafficKeepsItsWords) {
  const struct {
    std::string beneath;
    double gain;
  } cases[] = {{"music", 0.1}, {"engine", 0.1}};
  auto words = [](const testing::SpokenTake& take, const fs::path& into) {
    std::vector<std::pair<std::string, MediaRange>> out;
    for (const TranscriptWord& w : LocalTranscriber::transcribe(take.asset, take.asset.audio[0].id, "en", into).words)
      out.push_back({w.text, w.range});
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beneath);
    testing::TestFolder folder;
    const testing::SpokenTake take =
        testing::spokenOver(folder.path(), testing::soundWithoutAVoice(c.beneath, folder.path()), c.gain);
    std::vector<std::pair<std::string, MediaRange>> unsifted;
    {
      WithoutTheModel none;
      unsifted = words(take, folder / "Audio1");
    }
    WithOnlyTheSoundModel sounds;
    const std::vector<std::pair<std::string, MediaRange>> heard = words(take, folder / "Audio2");
    EXPECT_EQ(heard, unsifted);
    std::vector<TranscriptWord> placed;
    for (const auto& [text, range] : heard) placed.push_back(TranscriptWord{"word", text, range});
    // pocketsphinx misses some words under an engine; it places half of them.
    EXPECT_GE(testing::wordsPlaced(take, placed, 0.3) * 2, take.words.size());
  }
}

TEST(LocalTranscriber, LanguagesAndAvailability) {
  WithoutTheModel none;
  testing::TestFolder folder;
  MediaAsset gone;
  gone.path = (folder / "missing.wav").string();
  try {
    LocalTranscriber::transcribe(gone, 1, "fr-FR", folder / "Audio");
    ADD_FAILURE() << "no error";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "transcription_unavailable");
    EXPECT_EQ(
        e.message(),
        "Local transcription is unavailable for fr-FR on this computer. A timed transcript can also be imported.");
  }
  EXPECT_FALSE(fs::exists(folder / "Audio"));
  EXPECT_EQ(LocalTranscriber::supportedLocale("en"), "en-US");
  EXPECT_EQ(LocalTranscriber::supportedLocale("en_AU"), "en-US");
  EXPECT_EQ(LocalTranscriber::supportedLocale(""), std::nullopt);
  EXPECT_EQ(LocalTranscriber::supportedLocale("en-AU"), "en-US");
  JSONValue a = LocalTranscriber::availability("en-US");
  EXPECT_EQ(a["available"], true);
  EXPECT_EQ(a["installedLocales"], JSONValue::array({"en-US"}));
  EXPECT_EQ(a["provider"],
            "the on-device engine (wav2vec2, or pocketsphinx where it isn't installed); on-device "
            "recognition");
  EXPECT_EQ(LocalTranscriber::installedModel("en-GB"), std::nullopt);
  EXPECT_EQ(LocalTranscriber::availability("de")["available"], false);
  try {
    LocalTranscriber::installModel("de");
    ADD_FAILURE() << "a model for a language without one";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "transcription_unavailable");
  }
  // The hub out of reach: the locale step says so plainly and leaves no part behind.
  try {
    LocalTranscriber::installModel("en-US");
    ADD_FAILURE() << "a model fetched from a closed port";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "download_failed");
    EXPECT_THAT(e.message(), ::testing::StartsWith("The download stopped. "));
  }
  EXPECT_EQ(LocalTranscriber::installedModel("en-US"), std::nullopt);

  std::vector<TranscriptWord> words;
  LocalTranscriber::collect("good morning", 2.0, 3.0, MediaTime::fromSeconds(10), words);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].text, "morning");
  EXPECT_NEAR(words[1].range.start.seconds(), 2.5, 1e-9);
  LocalTranscriber::collect("  ", 2.0, 3.0, MediaTime::fromSeconds(10), words);
  LocalTranscriber::collect("late", 9.5, 11, MediaTime::fromSeconds(10), words);
  LocalTranscriber::collect("gone", 10, 11, MediaTime::fromSeconds(10), words);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[2].range.end(), MediaTime::fromSeconds(10));
}

}  // namespace
}  // namespace korvessan
