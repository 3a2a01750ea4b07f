// A song in parts through the MCP SDK's own client against the real
// `korvessan mcp`: placed whole, then told where each part is heard; the
// sqlite3 shell reads the committed cut.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing::sdk {
namespace {

// Places a three-part song with one edit and, with a second, says when its parts are heard. The
// film is prepared through the store, the two edits run in order through the client, and the
// sqlite3 shell then reads the clips that remain. The second edit depends on the first twice: it
// names the revision the first leaves, and its clip ID is a placeholder filled from the first
// answer.
TEST(SongPartsServer, AnAgentSaysWhereEachPartIsHeard) {
  TestFolder folder;
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "logs").string()};
  std::filesystem::path film = folder / "Song.korvessan";
  int64_t base = 0;
  {
    // The block releases the store before the server opens the film; only the revision is carried
    // out of it.
    auto store = ProjectStore::create(film, "Song");
    store->update(store->revision(), "song", "song", "Imported Tide", [&](Project& project) {
      // The three assets share one song name and differ in part, which is how the edit below can
      // address them by part. No sound file is written for them.
      for (const char* part : {"Drums", "Bass", "Vocals"}) {
        MediaAsset a(std::string("asset-") + part, std::string("Tide ") + part + ".wav",
                     (folder / (std::string(part) + ".wav")).string(), MediaTime::fromSeconds(30), {},
                     {AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings())}, 1000, 0,
                     std::vector<uint8_t>{1, 2, 3});
        a.song = "Tide";
        a.part = part;
        project.assets.push_back(a);
      }
    });
    base = store->revision();
  }
  // Wraps one operation into a list of one, as the tool takes a list.
  auto edit = [](int64_t revision, JSONValue op, const char* key) {
    return call("korvessan_edit", JSONValue{{"baseEditRevision", revision},
                                            {"operations", JSONValue::array({std::move(op)})},
                                            {"idempotencyKey", key}});
  };
  // Drums isn't named under heard and keeps its full length. Bass gets an empty list, which means
  // heard nowhere, and Vocals one stretch from 10 to 20 s.
  JSONValue answers = callTools(
      folder.path(), film,
      JSONValue::array(
          {edit(base,
                {{"op", "placeMusic"},
                 {"assetID", "asset-Drums"},
                 {"at", 0},
                 {"endOn", 30},
                 {"parts", {"Drums", "Bass", "Vocals"}}},
                "place"),
           edit(
               base + 1,
               {{"op", "parts"},
                {"clipID", "{{0.operations.0.clipIDs.0}}"},
                {"heard", {{"Vocals", JSONValue::array({{{"start", 10}, {"end", 20}}})}, {"Bass", JSONValue::array()}}},
                {"frames", 0}},
               "parts")}));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["isError"], false) << json::dump(answers[0], false);
  EXPECT_EQ(answers[1]["isError"], false) << json::dump(answers[1], false);
  // The summary names the parts that changed, so Drums is absent. The escape is an en dash.
  EXPECT_EQ(answers[1]["value"]["operations"][0]["summary"], "Tide: Bass out; Vocals 00:10:00\u201300:20:00");

  auto sql = [&](const std::string& query) {
    auto run = subprocess::runProgram({"sqlite3", (film / "project.sqlite").string(), query}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  // Bass has no row left and Vocals begins at 10 s. Vocals stays on layer 3 and doesn't move down
  // when Bass goes. The factor 1.0 makes the start print as 10.0.
  EXPECT_EQ(sql("SELECT json_extract(value, '$.assetID') || '|' || (json_extract(value, '$.start.value') * 1.0 / "
                "json_extract(value, '$.start.timescale')) || '|' || json_extract(value, '$.layer') FROM state, "
                "json_each(state.payload, '$.sequences[0].clips') ORDER BY 1"),
            "asset-Drums|0.0|1\nasset-Vocals|10.0|3\n");
  // One revision for each of the two edits.
  EXPECT_EQ(sql("SELECT revision FROM state"), std::to_string(base + 2) + "\n");
}

}  // namespace
}  // namespace korvessan::testing::sdk
