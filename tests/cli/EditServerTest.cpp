// An agent edits a real film through `korvessan mcp --project <film>` with the
// MCP SDK's own client; the sqlite3 shell then reads what was committed.

#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/model/Transcript.hpp"
#include "core/store/CutStore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessan::testing {
namespace {

// A film is written straight through the store, then a node script edits it through the server and
// prints a single JSON object with what it saw at each step. The test checks that object first and
// then queries the film's database with the sqlite3 shell, so the answers and the committed rows
// are compared independently. Revisions are worked out from the base the script reports, not from
// fixed numbers.
const char* kBinary = KORVESSAN_BINARY;

// Two takes with picture and sound on V1, one with a word-timed transcript,
// and a take too long to search in one request.
struct EditedFilm {
  // Members are built in this order: the other paths derive from folder, and both variables are
  // set before the constructor body creates the store, so the film and the programs started later
  // keep caches and library in the test folder.
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  std::string path = (folder / "Edited.korvessan").string();
  // The store is a local, so this handle on the film is released before a test starts the server.
  EditedFilm() {
    auto store = ProjectStore::create(path, "Edited");
    // Only records are made: no movie is written at these paths. The audio stream's number 1 is
    // the one the batch's audio operation names.
    auto take = [&](const std::string& name, double seconds) {
      return MediaAsset("asset-" + name, name + ".mov", (folder / (name + ".mov")).string(),
                        MediaTime::fromSeconds(seconds), {VideoStream(0, 1920, 1080, 30)},
                        {AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings())}, 1000, 0,
                        std::vector<uint8_t>{1, 2, 3});
    };
    store->update(store->revision(), "takes", "takes", "Imported the takes", [&](Project& project) {
      // A and N fill the cut with 3 s each, end to end, 6 s in all. Long is in no clip; its 400 s
      // are over the 5 minutes a search may cover.
      project.assets = {take("A", 20), take("N", 20), take("Long", 400)};
      project.sequences.front().clips = {Clip("clip-A", "asset-A", "A.mov", ClipKind::video, 0,
                                              MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 3), 1),
                                         Clip("clip-N", "asset-N", "N.mov", ClipKind::video, 0,
                                              MediaTime::fromSeconds(3), MediaRange::fromSeconds(0, 3), 1)};
    });
    std::vector<TranscriptWord> words;
    // Start and end in seconds. Words that touch, as at 1.0 and 3.8, leave no pause; the gaps are
    // 1.6–2.4, 2.6–3.0 and 3.2–3.6, plus the silence before 0.4 and after 4.4.
    double times[][2] = {{0.4, 1.0}, {1.0, 1.6}, {2.4, 2.6}, {3.0, 3.2}, {3.6, 3.8}, {3.8, 4.4}};
    const char* texts[] = {"Hello", "there.", "How", "are", "you", "today?"};
    for (int i = 0; i < 6; ++i)
      words.push_back({"word-" + std::to_string(i), texts[i], MediaRange::fromSeconds(times[i][0], times[i][1])});
    store->cuts().saveTranscript(SourceTranscript("asset-A", 1, "en-US", "test", words));
  }
  // Returns what the shell printed, each row ended by a newline, which is why the expected strings
  // end in one. A failed query is recorded but doesn't stop the test.
  std::string sql(const std::string& query) {
    auto run = subprocess::runProgram({"sqlite3", path + "/project.sqlite", query}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

TEST(EditServer, AnAgentCommitsReplaysAndIsRefusedThroughTheSdk) {
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/edit-client.mjs";
  ASSERT_TRUE(
      std::filesystem::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  EditedFilm film;
  // The split at 1.5 s falls inside clip-A and adds one clip. The audio operation sends bassDB
  // alone, so that the settings it leaves out can be checked afterwards.
  JSONValue operations = JSONValue::array({
      JSONValue{{"op", "split"}, {"clipID", "clip-A"}, {"at", 1.5}},
      JSONValue{{"op", "trim"}, {"clipID", "clip-A"}, {"edge", "head"}, {"frames", -6}},
      JSONValue{{"op", "gain"}, {"clipID", "clip-N"}, {"dB", -3}},
      JSONValue{{"op", "audio"}, {"clipID", "clip-N"}, {"audioTrackID", 1}, {"audio", {{"effects", {{"bassDB", 2}}}}}},
  });
  auto run = subprocess::runProgram({"node", script, kBinary, film.path, json::dump(operations, false)}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  JSONValue seen = json::parse(run.out);
  // The four operations are one batch and so raise the revision by one, not four.
  const int64_t base = seen["base"];
  const int64_t committed = base + 1;

  EXPECT_EQ(seen["committed"]["committed"], true);
  EXPECT_EQ(seen["committed"]["editRevision"], committed);
  EXPECT_EQ(seen["committed"]["summary"], "Tightened the open");
  EXPECT_EQ(seen["committed"]["operations"].size(), operations.size());
  EXPECT_EQ(seen["conflict"], JSONValue({{"code", "idempotency_conflict"},
                                         {"message", "This idempotency key was used with a different request."}}));
  EXPECT_EQ(seen["stale"],
            JSONValue({{"code", "stale_revision"},
                       {"message", "This batch is based on revision " + std::to_string(base) + "; the cut is now at " +
                                       std::to_string(committed) + ". Read korvessan_timeline again and replan."}}));
  // The index counts from zero, so 2 is the third operation of the refused batch.
  EXPECT_EQ(seen["third"]["index"], 2);
  EXPECT_EQ(seen["third"]["code"], "bad_argument");
  // The revision is still that of the first commit, so no refused batch was applied, not even in
  // part.
  EXPECT_EQ(seen["revisionAfter"], committed);

  // What the shell sees: one commit, its revision in every table, and the key bound to it.
  const std::string rev = std::to_string(committed) + "\n";
  EXPECT_EQ(film.sql("SELECT revision || '|' || summary FROM events WHERE kind = 'edit.committed' AND revision > " +
                     std::to_string(base)),
            std::to_string(committed) + "|Tightened the open\n");
  EXPECT_EQ(film.sql("SELECT revision FROM state"), rev);
  EXPECT_EQ(film.sql("SELECT max(revision) FROM revisions"), rev);
  EXPECT_EQ(film.sql("SELECT revision FROM idempotency WHERE key = 'sdk-batch-1'"), rev);
  // A batch that didn't commit leaves no row for its key.
  EXPECT_EQ(film.sql("SELECT count(*) FROM idempotency WHERE key IN ('sdk-batch-2', 'sdk-batch-3')"), "0\n");
  // Two clips at the start and one more from the split.
  EXPECT_EQ(film.sql("SELECT json_array_length(payload, '$.sequences[0].clips') FROM state"), "3\n");
  // The sound settings keep what the track had and change only what was sent.
  EXPECT_EQ(film.sql("SELECT json_extract(value, '$.audioOverrides.1.effects.bassDB') || '|' || "
                     "json_extract(value, '$.audioOverrides.1.effects.thresholdDB') FROM state, "
                     "json_each(state.payload, '$.sequences[0].clips') WHERE json_extract(value, '$.id') = 'clip-N'"),
            "2|-20\n");

  auto point = [](double t, double strength, double from, double to) {
    return JSONValue{{"t", t}, {"kind", "pause"}, {"strength", strength}, {"from", from}, {"to", to}};
  };
  // A point sits midway in its gap, as 2 does in 1.6–2.4. The last gap, 4.4–20, has its middle at
  // 12.2, past the 6 s searched, so its point is held at 6 while from and to keep the full gap.
  // Equal gaps of 0.4 s score 0.7 at the take's start and 0.5 between words.
  EXPECT_EQ(seen["pauses"]["points"],
            JSONValue::array({point(0.2, 0.7, 0, 0.4), point(2, 1, 1.6, 2.4), point(2.8, 0.5, 2.6, 3),
                              point(3.4, 0.5, 3.2, 3.6), point(6, 1, 4.4, 20)}));
  EXPECT_EQ(seen["pauses"]["says"], "5 pauses over 0.00 s–6.00 s of A.");
  // 400 s is about 6.7 minutes, which the message gives as 7.
  EXPECT_EQ(seen["limit"], JSONValue({{"code", "bad_argument"},
                                      {"message",
                                       "Ask for 5 minutes of footage or less at a time (sourceRange with assetID, or a "
                                       "shorter range); this asks for 7 minutes."}}));
}

}  // namespace
}  // namespace korvessan::testing
