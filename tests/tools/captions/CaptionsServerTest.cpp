// Captions and credits through the MCP SDK's own client against the real
// `korvessan mcp`: a batch only validated says what it would lay and makes
// nothing, and credits the director hasn't written are refused.

#include "cli/SdkCalls.hpp"
#include "support/TestFolder.hpp"

#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

TEST(CaptionsServer, AValidatedBatchMakesNothingAndUnwrittenCreditsAreRefused) {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv config{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};
  fs::create_directories(folder / "config");
  SettingsStore(folder / "config" / (std::string(SharedSettings::suiteName) + ".json")).set("lookAutomatically", false);
  const fs::path film = folder / "Captioned.korvessan";
  auto store = ProjectStore::create(film, "Captioned");
  store->update(store->revision(), "take", "take", "Imported take", [&](Project& project) {
    project.assets.push_back(MediaAsset(
        "asset-a", "a.mov", (folder / "a.mov").string(), MediaTime::fromSeconds(20), {VideoStream(0, 1920, 1080, 30)},
        {AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings())}, 1000, 0, std::nullopt));
    project.sequences.front().clips.push_back(Clip("clip-a", "asset-a", "a", ClipKind::video, 0,
                                                   MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 20), 1));
  });
  store->cuts().saveTranscript(SourceTranscript(
      "asset-a", 1, "en-US", "test",
      {{"word-0", "Hello", MediaRange::fromSeconds(1, 1.5)}, {"word-1", "there.", MediaRange::fromSeconds(1.5, 2)}}));
  const int64_t revision = store->revision();
  auto batch = [&](const char* op, bool validateOnly, const char* key) {
    JSONValue arguments{
        {"baseEditRevision", revision}, {"operations", JSONValue::array({{{"op", op}}})}, {"idempotencyKey", key}};
    if (validateOnly) arguments["validateOnly"] = true;
    return call("korvessan_edit", std::move(arguments));
  };
  JSONValue answers =
      callTools(folder.path(), film, JSONValue::array({batch("captions", true, "c"), batch("credits", false, "r")}));
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_EQ(answers[0]["isError"], false) << json::dump(answers[0]);
  EXPECT_EQ(answers[0]["value"]["operations"][0]["warnings"],
            JSONValue::array({"Checked without making the graphics: 1 would be laid."}))
      << json::dump(answers[0]);
  EXPECT_FALSE(fs::exists(film / "Editor" / "Graphics" / "captions-1"));
  // Refused at the operation's place in the batch.
  EXPECT_EQ(answers[1], (JSONValue{{"isError", true},
                                   {"value",
                                    {{"code", "bad_argument"},
                                     {"index", 0},
                                     {"message",
                                      "The director hasn\u2019t written credits yet (Finish \u203a Write credits); "
                                      "titles and credits are theirs."}}}}));
  EXPECT_EQ(store->revision(), revision);
}

}  // namespace
}  // namespace korvessan::testing::sdk
