// mlx-whisper itself, from the build folder's environment, on Whisper tiny
// fetched from the hub, hearing words espeak-ng spoke at known times.

#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/HubModels.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/speech/SpokenTake.hpp"
#include "media/speech/WhisperTranscriber.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

// mlx_whisper found on PATH as a user's would be, the model at hand, and
// the sound model on the machine that checks its words, as the program
// hears with it once it is there.
struct WhisperReal : ::testing::Test {
  TestFolder folder;
  std::string model;
  std::optional<ScopedEnv> path;
  ScopedEnv soundModel{"KORVESSAN_SOUND_MODEL", std::nullopt};

  void SetUp() override {
    try {
      SoundModel::install();
    } catch (const KorvessanError& e) {
      FAIL() << SoundModel::repository << " couldn't be had from the hub: " << e.message();
    }
    auto env = testing::pythonEnvironment();
    if (!env) FAIL() << "The build folder's Python environment isn't there; scripts/install-deps makes it.";
    const testing::HubModel& tiny = testing::whisperTiny();
    ASSERT_FALSE(tiny.model.empty()) << tiny.reason;
    model = tiny.model;
    const char* old = std::getenv("PATH");
    path.emplace("PATH", (*env / "bin").string() + ":" + (old ? old : "/usr/bin:/bin"));
  }

  // Each of `sounds`, with no voice in it, heard by Whisper `way` gives no
  // speech. At once, each Whisper a child of its own: a few seconds each,
  // minutes one after another.
  void noneHeardIn(const std::vector<std::string>& sounds, const std::string& way) {
    std::vector<std::string> heard(sounds.size());
    std::vector<std::thread> runs;
    for (size_t i = 0; i < sounds.size(); ++i)
      runs.emplace_back([&, i] {
        try {
          const fs::path at = folder / way;
          fs::create_directories(at);
          MediaAsset take = MediaInspector::inspect(testing::soundWithoutAVoice(sounds[i], at), std::nullopt);
          SourceTranscript t =
              WhisperTranscriber::transcribe(take, take.audio[0].id, "en", model, at / ("Audio-" + sounds[i]));
          for (const TranscriptWord& w : t.words) heard[i] += w.text + " ";
        } catch (const KorvessanError& e) {
          heard[i] = e.code() == "no_speech" ? e.code() : e.code() + ": " + e.message();
        } catch (const std::exception& e) {
          heard[i] = e.what();
        }
      });
    for (std::thread& run : runs) run.join();
    for (size_t i = 0; i < sounds.size(); ++i) {
      SCOPED_TRACE(way + ": " + sounds[i]);
      EXPECT_EQ(heard[i], "no_speech");
    }
  }
};

TEST_F(WhisperReal, HearsTheWordsWhereTheyWereSpoken) {
  JSONValue available = WhisperTranscriber::availability(model);
  EXPECT_EQ(available["available"], true);
  EXPECT_EQ(available["downloaded"], true);
  EXPECT_THAT(available["executable"].get<std::string>(), ::testing::EndsWith("/bin/mlx_whisper"));

  testing::SpokenTake take = testing::spokenTake(folder.path());
  std::vector<double> shares;
  SourceTranscript t = WhisperTranscriber::transcribe(take.asset, take.asset.audio[0].id, "en-GB", model,
                                                      folder / "Audio", {}, [&](double f) { shares.push_back(f); });
  // The job moves as Whisper places the edges of what it hears, inside its
  // one window too, up to the whole track and never back.
  ASSERT_GE(shares.size(), 3u);
  EXPECT_EQ(shares.back(), 1.0);
  for (size_t i = 1; i < shares.size(); ++i) EXPECT_GT(shares[i], shares[i - 1]) << i;
  EXPECT_EQ(t.language, "en-GB");
  EXPECT_EQ(t.provider, "mlx-whisper:whisper-tiny");
  std::string heard;
  for (const TranscriptWord& w : t.words) heard += w.text + "@" + std::to_string(w.range.start.seconds()) + " ";
  EXPECT_GE(testing::wordsFound(take, t.words, 0.3) * 3, take.words.size() * 2) << heard;
  EXPECT_TRUE(fs::is_empty(folder / "Audio" / "Whisper"));
}

// Once the model is here, nothing is asked of the hub: a second run with the
// hub out of reach hears the same.
TEST_F(WhisperReal, ASecondRunNeedsNoNetwork) {
  testing::SpokenTake take = testing::spokenTake(folder.path());
  ScopedEnv hub("HF_ENDPOINT", "http://127.0.0.1:9");
  SourceTranscript t =
      WhisperTranscriber::transcribe(take.asset, take.asset.audio[0].id, "en", model, folder / "Audio");
  EXPECT_EQ(t.language, "en");
  EXPECT_GE(testing::wordsFound(take, t.words, 0.3) * 3, take.words.size() * 2);
}

// Where nobody speaks, Whisper still writes what it guesses: over a crowd's
// applause a word or a sentence no one said, over an engine one phrase
// looped. Heard takes of sound without a voice give no words at all, run
// through our script (here) or as the program's own command line (below).
TEST_F(WhisperReal, NoWordsAreWrittenWhereNoOneSpeaks) {
  noneHeardIn({"applause", "engine", "wind", "music", "typing", "siren"}, "script");
}

// The same through a program whose first line runs its Python through env,
// run as itself, which writes its whole result as JSON in its own way.
TEST_F(WhisperReal, NoWordsAreWrittenWhereNoOneSpeaksByAProgramRunAsItself) {
  const fs::path programs = folder / "programs";
  fs::create_directories(programs);
  {
    std::ifstream in(testing::pythonEnvironment()->string() + "/bin/mlx_whisper");
    std::string rest((std::istreambuf_iterator<char>(in.ignore(4096, '\n'))), std::istreambuf_iterator<char>());
    std::ofstream(programs / "mlx_whisper")
        << "#!/usr/bin/env " << testing::pythonEnvironment()->string() << "/bin/python3\n"
        << rest;
    fs::permissions(programs / "mlx_whisper", fs::perms::owner_all);
  }
  ScopedEnv first("PATH", programs.string() + ":" + std::getenv("PATH"));
  ASSERT_EQ(WhisperTranscriber::executable(), programs / "mlx_whisper");
  ASSERT_FALSE(WhisperTranscriber::interpreter(programs / "mlx_whisper"));
  noneHeardIn({"applause", "engine"}, "command line");
}

// A voice over a tune or over traffic keeps its words where they were said.
TEST_F(WhisperReal, AVoiceOverMusicOrTrafficKeepsItsWords) {
  const struct {
    std::string beneath;
    double gain;
  } cases[] = {{"music", 0.1}, {"engine", 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beneath);
    const fs::path at = folder / c.beneath;
    fs::create_directories(at);
    testing::SpokenTake take = testing::spokenOver(at, testing::soundWithoutAVoice(c.beneath, at), c.gain);
    SourceTranscript t =
        WhisperTranscriber::transcribe(take.asset, take.asset.audio[0].id, "en", model, folder / "Audio");
    std::string heard, said;
    for (const TranscriptWord& w : t.words) heard += w.text + "@" + std::to_string(w.range.start.seconds()) + " ";
    for (const testing::SpokenWord& w : take.words) said += w.text + "@" + std::to_string(w.start) + " ";
    EXPECT_GE(testing::wordsFound(take, t.words, 0.3) * 3, take.words.size() * 2) << heard << "\n" << said;
  }
}

TEST_F(WhisperReal, ACancelStopsTheChild) {
  testing::SpokenTake take = testing::spokenTake(folder.path());
  const std::set<int32_t> before = ChildProcesses::running();
  std::stop_source stop;
  std::optional<KorvessanError> failure;
  std::thread run([&] {
    try {
      WhisperTranscriber::transcribe(take.asset, take.asset.audio[0].id, "en", model, folder / "Audio",
                                     stop.get_token());
    } catch (const KorvessanError& e) {
      failure = e;
    }
  });
  // Stopped once Whisper's child runs, long before it could have finished.
  std::optional<int32_t> child;
  for (int i = 0; i < 400 && !child; ++i) {
    for (int32_t group : ChildProcesses::running())
      if (!before.count(group)) child = group;
    if (!child) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(child) << "Whisper's child never started";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  stop.request_stop();
  run.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), "cancelled");
  EXPECT_FALSE(ChildProcesses::isAlive(*child));
  EXPECT_TRUE(fs::is_empty(folder / "Audio" / "Whisper"));
}

}  // namespace
}  // namespace korvessan
