// mlx-whisper itself, from the build folder's environment, on Whisper tiny
// fetched from the hub, hearing words espeak-ng spoke at known times.

#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/HubModels.hpp"
#include "media/speech/SpokenTake.hpp"
#include "media/speech/WhisperTranscriber.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

// mlx_whisper found on PATH as a user's would be, the model at hand.
struct WhisperReal : ::testing::Test {
  TestFolder folder;
  std::string model;
  std::optional<ScopedEnv> path;

  void SetUp() override {
    auto env = testing::pythonEnvironment();
    if (!env) FAIL() << "The build folder's Python environment isn't there; scripts/install-deps makes it.";
    const testing::HubModel& tiny = testing::whisperTiny();
    ASSERT_FALSE(tiny.model.empty()) << tiny.reason;
    model = tiny.model;
    const char* old = std::getenv("PATH");
    path.emplace("PATH", (*env / "bin").string() + ":" + (old ? old : "/usr/bin:/bin"));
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
