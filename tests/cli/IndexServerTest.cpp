// The footage looking tools and korvessan_watch through the MCP SDK's own
// client against the real `korvessan mcp`, on a film of two real takes cut
// one after the other.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/model/Project.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

// The folder is declared first because the members below use its path, and it is destroyed last.
// The config folder gets its own variable so that the setting written in the constructor stays
// inside the test.
struct TwoTakeFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv config{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};
  fs::path film = folder / "Watch.korvessan";

  // The source is the name of an ffmpeg generator, and its options are appended here: "testsrc"
  // becomes "testsrc=size=320x180:rate=24:duration=3". The movie has no sound, so the asset's
  // audio list is empty.
  MediaAsset take(const std::string& id, const std::string& source) {
    fs::path movie = folder / (id + ".mov");
    auto made = subprocess::runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source + "=size=320x180:rate=24:duration=3",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie.string()},
        "");
    EXPECT_EQ(made.status, 0) << made.err;
    // Size and time are read from the finished movie, so this has to follow the ffmpeg run.
    struct stat st {};
    ::stat(movie.c_str(), &st);
    double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    return MediaAsset(id, id + ".mov", movie.string(), MediaTime::fromSeconds(3), {VideoStream(0, 320, 180, 24)}, {},
                      static_cast<int64_t>(st.st_size), modified, std::nullopt);
  }

  TwoTakeFilm() {
    // The reading tools would start looking at the footage by themselves.
    fs::create_directories(folder / "config");
    // Written before any server starts. The second test counts on it: both takes must still be
    // waiting when it asks for their state.
    SettingsStore(folder / "config" / (std::string(SharedSettings::suiteName) + ".json"))
        .set("lookAutomatically", false);
    MediaAsset a = take("asset-a", "testsrc");
    MediaAsset b = take("asset-b", "smptebars");
    auto store = ProjectStore::create(film, "Watch");
    // Each clip uses the first 2 s of a 3 s take, which gives a cut of 4 s with a single join at 2
    // s and leaves the third second of each take unseen.
    store->update(store->revision(), "takes", "takes", "Imported takes", [&](Project& project) {
      project.assets = {a, b};
      project.sequences.front().clips = {Clip("clip-a", "asset-a", "a", ClipKind::video, 0, MediaTime::fromSeconds(0),
                                              MediaRange::fromSeconds(0, 2), 1),
                                         Clip("clip-b", "asset-b", "b", ClipKind::video, 0, MediaTime::fromSeconds(2),
                                              MediaRange::fromSeconds(0, 2), 1)};
    });
    // Speech inside the passage, a sound too short to list, and music that
    // runs on past clip A's end.
    store->index().replaceSounds("asset-a", {{"asset-a", 0.5, 1.5, SoundKind::speech, "Speech", 0.9},
                                             {"asset-a", 1.6, 1.64, SoundKind::laughter, "Laughter", 0.9},
                                             {"asset-a", 1.0, 3.0, SoundKind::music, "Music", 0.8}});
  }

  // Sends a list of calls through a file and returns the answers in the order asked, which the
  // tests rely on when they pick them by position. A failed run gives an empty array, so the size
  // check that follows stops the test.
  JSONValue call(const JSONValue& calls) {
    fs::path file = folder / "calls.json";
    std::ofstream(file) << json::dump(calls);
    std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/frame-client.mjs";
    auto run = subprocess::runProgram({"node", script, KORVESSAN_BINARY, film.string(), file.string()}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? json::parse(run.out) : JSONValue::array();
  }

  // Reads the film's database with the sqlite3 program, from outside the server. Columns come back
  // separated by a bar and each row ends with a line feed.
  std::string sql(const std::string& statement) {
    auto run = subprocess::runProgram({"sqlite3", (film / "project.sqlite").string(), statement}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

// ffprobe prints a line such as "1600,733". If it can't be read, both numbers stay 0 and the
// comparison in the test fails.
std::pair<int, int> pictureSize(const std::string& path) {
  auto probe = subprocess::runProgram(
      {"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", path}, "");
  int width = 0, height = 0;
  std::sscanf(probe.out.c_str(), "%d,%d", &width, &height);
  return {width, height};
}

TEST(IndexServerTest, WatchingAPassageDrawsItsFilmstripAndRecordsIt) {
  TwoTakeFilm film;
  // The calls are, in order: a plain watch, too few frames, an end beyond the cut, a start at its
  // end, an empty range, and a request for what changed.
  JSONValue answers = film.call(JSONValue::array({
      call("korvessan_watch", {{"start", 0}, {"end", 4}}),
      call("korvessan_watch", {{"start", 0}, {"end", 4}, {"frames", 7}}),
      call("korvessan_watch", {{"start", 1}, {"end", 30}, {"frames", 8}}),
      call("korvessan_watch", {{"start", 4}, {"end", 5}}),
      call("korvessan_watch", {{"start", 2}, {"end", 2}}),
      call("korvessan_watch", {{"changed", true}}),
  }));
  ASSERT_EQ(answers.size(), 6u);

  const JSONValue& watched = answers[0];
  ASSERT_FALSE(watched["isError"]) << watched;
  const JSONValue& value = watched["value"];
  // No frame count was given, so 12 is the number chosen for these 4 s.
  ASSERT_EQ(value["cells"].size(), 12u);
  // The grid of 12 frames at 16:9 is 1600 × 689; the words line is a strip of its own under it.
  EXPECT_EQ(pictureSize(value["path"]), std::make_pair(1600, 689 + 44));
  EXPECT_EQ(watched["images"], watched["files"]) << "the one image is the filmstrip file";
  // The fields are minutes, seconds and frames, so 00:04:00 is 4 s.
  EXPECT_EQ(value["range"], "00:00:00–00:04:00");
  EXPECT_EQ(value["watched"], true);
  EXPECT_EQ(value["words"], "");
  // The one cut at 2 s marks the first cell at or after it (2.167 s), and
  // the passage's own ends are no cuts.
  EXPECT_EQ(value["cuts"], JSONValue::array({{{"time", 2.0}, {"timecode", "00:02:00"}}}));
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const JSONValue& cell = value["cells"][i];
    EXPECT_EQ(cell["cell"], i + 1);
    // Each cell shows the middle of its share of the passage. With 4 s over 12 cells a share is a
    // third of a second, so the first cell is at 0.167 s and the seventh at 2.167 s. The tolerance
    // leaves room for times rounded to a millisecond.
    EXPECT_NEAR(cell["time"].get<double>(), (i + 0.5) / 3.0, 0.0006);
    // The sixth cell, at 1.833 s, still lies before the join, and the cells after the seventh
    // aren't marked again.
    EXPECT_EQ(cell["afterCut"], i == 6);
  }
  EXPECT_EQ(value["sounds"], JSONValue::parse(R"([{"start":0.5,"end":1.5,"kind":"speech"},
                                                  {"start":1.0,"end":2.0,"kind":"music"}])"))
      << "a stretch of 0.04 s is left out, and the music stops where its clip ends";

  EXPECT_TRUE(answers[1]["isError"]);
  // 7 is one below the lowest count allowed; the next call uses 8 and is answered.
  EXPECT_EQ(answers[1]["value"]["code"], "invalid_arguments");
  EXPECT_EQ(answers[1]["value"]["message"], "frames is 8–24.");

  ASSERT_FALSE(answers[2]["isError"]) << answers[2];
  // An end of 30 s is cut back to 4 s and not refused.
  EXPECT_EQ(answers[2]["value"]["end"], 4.0) << "the passage ends with the cut";
  EXPECT_EQ(answers[2]["value"]["cells"].size(), 8u);

  // A start of exactly 4 s already counts as past the end, because the cut's last moment lies just
  // before it.
  EXPECT_EQ(answers[3]["value"]["code"], "invalid_range");
  EXPECT_EQ(answers[3]["value"]["message"], "start is past the end of the cut (4.00 s).");
  // Equal start and end make an empty passage, which is refused.
  EXPECT_EQ(answers[4]["value"]["message"], "Provide start and end in cut seconds, with 0 ≤ start < end.");
  EXPECT_EQ(answers[5]["value"]["code"], "no_turnover");

  // One row per watch that answered, with the passage as it was watched.
  EXPECT_EQ(film.sql("SELECT revision, start, end FROM index_watched ORDER BY id"), "1|0.0|4.0\n1|1.0|4.0\n");
  fs::path watchFolder = film.folder / "caches";
  // Counts folders that sit directly inside one named "Watch"; files there, such as a finished
  // filmstrip, don't count.
  size_t scratch = 0;
  for (const auto& entry : fs::recursive_directory_iterator(watchFolder))
    if (entry.is_directory() && entry.path().parent_path().filename() == "Watch") ++scratch;
  EXPECT_EQ(scratch, 0u) << "the single frames' folders are gone";
}

TEST(IndexServerTest, TheLookingToolsReadTheIndexAndCheckTheirArguments) {
  TwoTakeFilm film;
  // Several calls sit just on either side of a limit: 3 and 4 frames, and ranges ending 0.5 ms and
  // 2 ms after the end of a 3 s take.
  JSONValue answers = film.call(JSONValue::array({
      call("korvessan_contact_sheet", {{"assetID", "asset-a"}, {"frames", 3}}),
      call("korvessan_contact_sheet", {{"assetID", "asset-a"}, {"frames", 4}}),
      call("korvessan_contact_sheet", {{"assetID", "asset-a"}, {"range", {{"start", 1}, {"end", 3.0005}}}}),
      call("korvessan_contact_sheet", {{"assetID", "asset-a"}, {"range", {{"start", 1}, {"end", 3.002}}}}),
      call("korvessan_contact_sheet", {{"assetID", "asset-x"}}),
      call("korvessan_index", {{"cancel", true}}),
      call("korvessan_shots", {{"limit", 0}}),
      call("korvessan_screen_text", {{"assetID", "asset-b"}}),
      call("korvessan_screen_text", {{"assetID", "asset-b"}, {"range", {{"start", 1}, {"end", 1}}}}),
      call("korvessan_search_footage", JSONValue::object()),
      call("korvessan_frame", {{"assetID", "asset-a"}, {"time", 1}, {"maxDimension", 50}}),
      call("korvessan_frame", {{"assetID", "asset-a"}}),
  }));
  ASSERT_EQ(answers.size(), 12u);

  EXPECT_EQ(answers[0]["value"], JSONValue({{"code", "invalid_arguments"}, {"message", "frames is 4–36."}}));
  const JSONValue& sheet = answers[1];
  ASSERT_FALSE(sheet["isError"]) << sheet;
  EXPECT_EQ(sheet["value"]["cells"].size(), 4u);
  EXPECT_EQ(sheet["value"]["take"], "asset-a.mov") << "an unlogged take goes by its name";
  EXPECT_EQ(sheet["value"]["order"], "Cells read left to right, top to bottom.");
  EXPECT_EQ(sheet["imageTypes"], JSONValue({"image/png"}));
  // Only the width is checked, as the height depends on how the cells are laid out.
  EXPECT_EQ(pictureSize(sheet["value"]["path"]).first, 1600);
  ASSERT_FALSE(answers[2]["isError"]) << "a millisecond past the take's end is the end";
  // 3.002 is 2 ms past the end, more than the slack that let 3.0005 through.
  EXPECT_EQ(answers[3]["value"]["message"], "range is {start, end} in source seconds inside the take.");
  EXPECT_EQ(answers[4]["value"]["code"], "asset_not_found");

  // Nothing was running, so there was nothing to cancel. Both takes count as waiting, even
  // asset-a, whose sounds the fixture stored by hand: stored sounds alone don't mark a take as
  // looked at.
  EXPECT_EQ(answers[5]["value"], JSONValue({{"cancellationRequested", false},
                                            {"states", {{"waiting", 2}, {"looking", 0}, {"done", 0}, {"failed", 0}}}}));

  const JSONValue& shots = answers[6]["value"];
  // A limit of 0 still gets a full answer. With no shots found there is no next page, so the
  // offset is null.
  EXPECT_EQ(shots["total"], 0);
  EXPECT_EQ(shots["nextOffset"], nullptr);
  EXPECT_EQ(shots["takes"], JSONValue::parse(R"([{"assetID":"asset-a","take":"asset-a.mov","index":"waiting"},
                                                 {"assetID":"asset-b","take":"asset-b.mov","index":"waiting"}])"));

  // The flag tells a take that hasn't been read from one that was read and shows no text.
  EXPECT_EQ(answers[7]["value"]["read"], false);
  EXPECT_EQ(answers[7]["value"]["note"],
            "Korvessan hasn’t read this take’s screen yet; it does when it looks at the footage.");
  // The same take with an empty range is an error, so the range is checked even when there is no
  // text to return.
  EXPECT_EQ(answers[8]["value"]["code"], "invalid_range");
  EXPECT_EQ(answers[9]["value"],
            JSONValue({{"code", "invalid_arguments"}, {"message", "query must be a nonempty string."}}));

  // korvessan_frame with a take writes the take's own frame.
  ASSERT_FALSE(answers[10]["isError"]) << answers[10];
  EXPECT_EQ(pictureSize(answers[10]["value"]["path"]).first, 160) << "maxDimension 50 renders at 160";
  // The image the client receives is the very file the answer names.
  EXPECT_EQ(answers[10]["images"], answers[10]["files"]);
  ASSERT_FALSE(answers[11]["isError"]) << answers[11];
  // Without a time the frame is taken from the start of the take.
  EXPECT_EQ(answers[11]["value"]["time"], 0.0);
  EXPECT_EQ(pictureSize(answers[11]["value"]["path"]).first, 320) << "a small take is never enlarged";
}

}  // namespace
}  // namespace korvessan::testing::sdk
