/*
 * Tests the check that tightens the word times of stored transcripts against the sound, with a
 * tightener set by the test in place of real analysis so that its calls can be counted, delayed
 * and held. The check starts with a tool that reads words or with checkWordEdges, which also waits
 * for it: to the end when given nullopt, otherwise for at most that many seconds. Its effect is
 * read from the stored transcripts and from the summary line logged under "media".
 */
#include "FilmFixture.hpp"

#include "core/store/CutStore.hpp"
#include "tools/runtime/WordEdges.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace korvessan::testing {
namespace {

using namespace std::chrono_literals;

class WordEdgeCheckTest : public FilmFixture {
protected:
  // The tightener is set for the whole process and captures a test's locals by reference, so one
  // left in place could be called by a later test after those locals are gone.
  void TearDown() override {
    WordEdges::setTightener(nullptr);
    FilmFixture::TearDown();
  }
  // Word i runs from i to i + 0.5 seconds. The edges field stays unset, which is what makes the
  // transcript count as unchecked.
  void storeTranscript(const std::string& asset, int words) {
    SourceTranscript transcript(asset, 1, "en-US", "import", {});
    for (int i = 0; i < words; ++i)
      transcript.words.push_back(TranscriptWord{"w" + std::to_string(i), "word", MediaRange::fromSeconds(i, i + 0.5)});
    store->cuts().saveTranscript(transcript);
  }
  std::vector<std::string> mediaLines() {
    std::vector<std::string> out;
    for (const auto& line : linesIn("media")) out.push_back(line.message);
    return out;
  }
};

TEST_F(WordEdgeCheckTest, TightensEveryUncheckedTranscriptFourAtATime) {
  for (int i = 0; i < 5; ++i) storeTranscript(addTake("T" + std::to_string(i), false), 3);
  std::atomic<int> running{0}, most{0}, done{0};
  WordEdges::setTightener([&](const SourceTranscript& t, const MediaAsset&, const std::filesystem::path& audio) {
    EXPECT_EQ(audio, runtime->cacheDirectory() / "Audio");
    int now = ++running;
    // Raises most to now when now is larger. A failed exchange reloads seen, so the loop ends once
    // another thread has stored a value at least as high.
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Gives the calls time to overlap; if each returned at once, most could stay below four.
    std::this_thread::sleep_for(100ms);
    --running;
    ++done;
    SourceTranscript out = t;
    // Starts move 0.1 later and ends stay, so the first word goes from 0–0.5 to 0.1–0.5, which is
    // read back below.
    for (auto& word : out.words)
      word.range = MediaRange::fromSeconds(word.range.start.seconds() + 0.1, word.range.end().seconds());
    out.edges = WordEdges::version;
    return out;
  });
  // An inspect never starts or waits for the check.
  runtime->invoke("korvessan_inspect", JSONValue::object());
  EXPECT_FALSE(runtime->wordEdgeCheckStarted());
  runtime->invoke("korvessan_transcript", JSONValue{{"assetID", "asset-T0"}});
  EXPECT_TRUE(runtime->wordEdgeCheckStarted());
  runtime->checkWordEdges(std::nullopt);
  EXPECT_EQ(done.load(), 5);
  EXPECT_EQ(most.load(), 4);
  for (const auto& t : store->cuts().transcripts()) {
    EXPECT_EQ(t.edges, std::optional<int64_t>(1));
    EXPECT_DOUBLE_EQ(t.words[0].range.start.seconds(), 0.1);
  }
  auto lines = mediaLines();
  ASSERT_EQ(lines.size(), 1u);
  // Five takes, four at a time, make two rounds of 100 ms, so the time logged starts with "0.".
  EXPECT_TRUE(lines[0].starts_with("Checked the word times of 5 of 5 transcripts against the sound in 0.")) << lines[0];
  // Once per runtime: a second wait starts nothing.
  runtime->checkWordEdges(std::nullopt);
  EXPECT_EQ(done.load(), 5);
  EXPECT_EQ(mediaLines().size(), 1u);
}

TEST_F(WordEdgeCheckTest, FailuresLeaveTranscriptsUncheckedAndWaitsAreBounded) {
  storeTranscript(addTake("A", false), 2);
  // Without sound analysis the transcript stays as it was.
  runtime->checkWordEdges(std::nullopt);
  EXPECT_FALSE(store->cuts().transcripts()[0].edges.has_value());
  auto lines = mediaLines();
  ASSERT_EQ(lines.size(), 1u);
  // The time taken depends on the machine's load; only its form is fixed.
  EXPECT_TRUE(lines[0].starts_with("Checked the word times of 0 of 1 transcript against the sound in ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" s")) << lines[0];

  // A slow check: a tool that reads words waits for it, but only so long.
  auto other = ToolRuntime::make(store);
  // The first runtime has already had its one check, so the slow one needs a second runtime. The
  // transcript is still unchecked and is taken up again.
  std::atomic<bool> release{false};
  WordEdges::setTightener([&](const SourceTranscript& t, const MediaAsset&, const std::filesystem::path&) {
    while (!release.load()) std::this_thread::sleep_for(5ms);
    return t;
  });
  auto start = std::chrono::steady_clock::now();
  other->checkWordEdges(0.3);
  auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound leaves some slack under the 0.3 seconds asked for, and the upper one allows
  // for a loaded machine.
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 5s);
  // The check is still running and reads release, so it is let go and waited for before that
  // variable goes out of scope.
  release = true;
  other->checkWordEdges(std::nullopt);
}

// Neither a take without a transcript nor a transcript without words counts as something to check.
TEST_F(WordEdgeCheckTest, NothingToCheckLogsNothing) {
  addTake("A", false);
  storeTranscript("asset-A", 0);
  runtime->checkWordEdges(std::nullopt);
  EXPECT_TRUE(mediaLines().empty());
}

}  // namespace
}  // namespace korvessan::testing
