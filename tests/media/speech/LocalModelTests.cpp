// The on-device engine's English model for real: wav2vec2-base-960h fetched
// by name from the hub into its cache by the engine's own locale step, then
// hearing words espeak-ng spoke at known times.

#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/footage/HubCache.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/SpokenTake.hpp"
#include "media/speech/Wav2Vec2.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// The speech model at hand, and the sound model on the machine that checks
// its words, as the program hears with it once it is there.
struct LocalModel : ::testing::Test {
  testing::ScopedEnv soundModel{"KORVESSAN_SOUND_MODEL", std::nullopt};
  void SetUp() override {
    try {
      SoundModel::install();
      LocalTranscriber::installModel("en-US");
    } catch (const KorvessanError& e) {
      // The hub serves both to every machine these tests run on: an absence is a failure, never a skip.
      FAIL() << LocalTranscriber::englishModel << " or " << SoundModel::repository
             << " couldn't be had from the hub: " << e.message();
    }
  }
};

TEST_F(LocalModel, HearsTheWordsWhereTheyWereSpoken) {
  EXPECT_EQ(LocalTranscriber::installedLocales(), std::vector<std::string>{"en-US"});
  EXPECT_EQ(LocalTranscriber::availability("en-GB")["available"], true);
  TestFolder folder;
  testing::SpokenTake take = testing::spokenTake(folder.path());
  SourceTranscript t = LocalTranscriber::transcribe(take.asset, take.asset.audio[0].id, "en-GB", folder / "Audio");
  EXPECT_EQ(t.provider, "apple-speech-analyzer");
  EXPECT_EQ(t.language, "en-US");
  std::string heard;
  for (const TranscriptWord& w : t.words) heard += w.text + "@" + std::to_string(w.range.start.seconds()) + " ";
  EXPECT_GE(testing::wordsFound(take, t.words, 0.15) * 3, take.words.size() * 2) << heard;
  for (size_t i = 0; i < t.words.size(); ++i) {
    SCOPED_TRACE(t.words[i].text);
    EXPECT_THAT(t.words[i].id, ::testing::StartsWith("word-"));
    EXPECT_LE(t.words[i].range.end(), take.asset.duration);
    if (i > 0) {
      EXPECT_LE(t.words[i - 1].range.end(), t.words[i].range.start);
    }
  }
}

// A take longer than the model's window is heard in overlapping windows:
// every word once, none lost where two windows meet.
TEST_F(LocalModel, ALongTakeIsHeardWindowByWindow) {
  TestFolder folder;
  testing::SpokenTake take = testing::spokenTake(folder.path());
  fs::path longer = folder / "long.wav";
  // The spoken take four times over: 44 s, past one window of 30 s.
  testing::ProgramResult made =
      testing::runProgram({"ffmpeg", "-v", "error", "-y", "-stream_loop", "3", "-i", take.asset.path, longer.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  testing::SpokenTake four = take;
  four.asset = MediaInspector::inspect(longer, std::nullopt);
  four.words.clear();
  for (int round = 0; round < 4; ++round)
    for (testing::SpokenWord w : take.words) {
      w.start += round * take.asset.duration.seconds();
      four.words.push_back(w);
    }
  std::vector<double> shares;
  SourceTranscript t = LocalTranscriber::transcribe(four.asset, four.asset.audio[0].id, "en", folder / "Audio", {},
                                                    [&](LocalTranscriber::Step step, double f) {
                                                      if (step == LocalTranscriber::Step::hearing) shares.push_back(f);
                                                    });
  // Two windows of 30 s, each told layer by layer as the network moves on, never back.
  ASSERT_GE(shares.size(), 20u);
  EXPECT_EQ(shares.front(), 0.0);
  EXPECT_EQ(shares.back(), 1.0);
  for (size_t i = 1; i < shares.size(); ++i) EXPECT_GT(shares[i], shares[i - 1]) << i;
  EXPECT_GE(testing::wordsFound(four, t.words, 0.15) * 3, four.words.size() * 2);
  EXPECT_LE(t.words.size(), four.words.size() + 4);
}

// The model names characters in any sound; where nobody speaks, a take
// gives no words.
TEST_F(LocalModel, NoWordsAreWrittenWhereNoOneSpeaks) {
  TestFolder folder;
  for (const std::string what : {"applause", "engine", "wind", "music", "typing", "siren", "piano"}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(testing::wordsHeardWithoutAVoice(what, folder.path()), "no_speech");
  }
}

// A voice over a tune or over traffic keeps its words where they were said.
TEST_F(LocalModel, AVoiceOverMusicOrTrafficKeepsItsWords) {
  const struct {
    std::string beneath;
    double gain;
  } cases[] = {{"music", 0.1}, {"engine", 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beneath);
    TestFolder folder;
    testing::SpokenTake take =
        testing::spokenOver(folder.path(), testing::soundWithoutAVoice(c.beneath, folder.path()), c.gain);
    SourceTranscript t = LocalTranscriber::transcribe(take.asset, take.asset.audio[0].id, "en", folder / "Audio");
    std::string heard;
    for (const TranscriptWord& w : t.words) heard += w.text + "@" + std::to_string(w.range.start.seconds()) + " ";
    // The model mishears some words under the sound; it still places them.
    EXPECT_GE(testing::wordsPlaced(take, t.words, 0.15) * 6, take.words.size() * 5) << heard;
    EXPECT_GE(testing::wordsFound(take, t.words, 0.15) * 3, take.words.size()) << heard;
  }
}

// A cached file damaged under the engine names the model and how to have
// it fetched again, in place of the parser's words.
TEST(LocalModelFiles, ADamagedFileNamesTheModel) {
  TestFolder folder;
  const fs::path repository = folder / "hub/models--facebook--wav2vec2-base-960h";
  const fs::path snapshot = repository / "snapshots/abc";
  fs::create_directories(snapshot);
  struct Case {
    std::string config, vocab, why;
  };
  for (const Case& c : {Case{"{\"garbled", "{}", "config.json is damaged"},
                        Case{"{\"hidden_size\":768,\"num_hidden_layers\":12,\"num_attention_heads\":12,"
                             "\"intermediate_size\":3072,\"feat_extract_norm\":\"group\",\"vocab_size\":32}",
                             "{\x01", "vocab.json is damaged"}}) {
    SCOPED_TRACE(c.why);
    std::ofstream(snapshot / "config.json") << c.config;
    std::ofstream(snapshot / "vocab.json") << c.vocab;
    try {
      Wav2Vec2 model(snapshot);
      ADD_FAILURE() << "a damaged model loaded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "speech_model_unreadable");
      EXPECT_EQ(e.message(), "The on-device speech model facebook/wav2vec2-base-960h can't be read: " + c.why +
                                 ". Delete " + repository.string() + " to have it fetched again.");
    }
  }
}

}  // namespace
}  // namespace korvessan
