// Sync by sound through the MCP SDK's own client against the real `korvessan
// mcp`: a 40 s sound recording and a 20 s movie whose sound is that recording
// from 5 s on are found to be one moment in a job, a second job waits for the
// first and finds its work cached, the group lands in the dailies, the next
// call has nothing new, a forced pass compares nothing and
// finds the same group under a new id; a short take and a still are never
// checked, and a pair the director separated is neither compared nor cached.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/directing/Dailies.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/ProjectStore.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

void ffmpeg(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
  auto done = subprocess::runProgram(argv, "");
  ASSERT_EQ(done.status, 0) << done.err;
}

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The one "Sync" folder under a caches folder, and its curve files.
fs::path syncFolder(const fs::path& caches) {
  for (const auto& entry : fs::directory_iterator(caches))
    if (fs::is_directory(entry.path() / "Sync")) return entry.path() / "Sync";
  ADD_FAILURE() << "no Sync cache folder";
  return {};
}
size_t curveFiles(const fs::path& sync) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(sync))
    if (entry.path().extension() == ".json" && entry.path().filename() != "pairs.json") ++count;
  return count;
}

struct SyncMedia {
  TestFolder folder;
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "logs").string()};
  fs::path sound = folder / "sound.wav", movie = folder / "movie.mov";
  fs::path shortTake = folder / "short.wav", still = folder / "still.png";

  SyncMedia() {
    // Noise under an envelope that never repeats within the take.
    ffmpeg({"-f", "lavfi", "-i", "anoisesrc=color=white:amplitude=0.5:seed=7:r=48000:d=40", "-af",
            "volume=eval=frame:volume='0.55+0.45*sin(2*PI*0.37*t)*sin(2*PI*1.13*t+1)*sin(2*PI*2.71*t+2)'", "-c:a",
            "pcm_s16le", sound.string()});
    ffmpeg({"-f",          "lavfi",
            "-i",          "testsrc2=size=320x180:rate=25:duration=20",
            "-ss",         "5",
            "-t",          "20",
            "-i",          sound.string(),
            "-map",        "0:v",
            "-map",        "1:a",
            "-c:v",        "libx264",
            "-preset",     "ultrafast",
            "-pix_fmt",    "yuv420p",
            "-c:a",        "aac",
            "-b:a",        "128k",
            movie.string()});
    ffmpeg({"-f", "lavfi", "-i", "anoisesrc=amplitude=0.3:r=48000:d=9.9", "-c:a", "pcm_s16le", shortTake.string()});
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180", "-frames:v", "1", still.string()});
  }
};

JSONValue dailiesOf(const JSONValue& answer) {
  return answer["value"]["dailies"];
}

TEST(SyncServer, FindsTheMovieOnTheSoundRecordingsClock) {
  SyncMedia m;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (m.folder / "caches").string()};
  fs::path film = m.folder / "Sync.korvessan";
  ProjectStore::create(film, "Sync");
  JSONValue a = callTools(
      m.folder.path(), film,
      JSONValue::array({call("korvessan_import", {{"path", m.sound.string()}}),
                        call("korvessan_import", {{"path", m.movie.string()}}),
                        call("korvessan_import", {{"path", m.shortTake.string()}}),
                        call("korvessan_import", {{"path", m.still.string()}}), call("korvessan_sync_takes"),
                        call("korvessan_sync_takes", {{"force", true}}),
                        call("korvessan_job", {{"jobID", "{{4.id}}"}, {"wait", 120}}),
                        call("korvessan_job", {{"jobID", "{{5.id}}"}, {"wait", 120}}), call("korvessan_dailies"),
                        call("korvessan_sync_takes"), call("korvessan_sync_takes", {{"force", true}}),
                        call("korvessan_job", {{"jobID", "{{10.id}}"}, {"wait", 120}}), call("korvessan_dailies")}));
  ASSERT_EQ(a.size(), 13u);
  for (const JSONValue& answer : a) ASSERT_FALSE(answer["isError"]) << answer.dump();
  const std::string sound = a[0]["value"]["asset"]["id"], movie = a[1]["value"]["asset"]["id"];

  const JSONValue& started = a[4]["value"];
  EXPECT_EQ(started["kind"], "sync");
  EXPECT_EQ(started["status"], "running");
  EXPECT_EQ(started["phase"], "Comparing the takes’ sound");
  EXPECT_FALSE(started.contains("progress"));
  const JSONValue& first = a[6]["value"];
  ASSERT_EQ(first["status"], "completed") << first.dump();
  EXPECT_EQ(first["result"]["compared"], 1);
  EXPECT_EQ(first["result"]["skippedByDate"], 0);
  // The job started while the first ran waited for it, then found its work cached.
  const JSONValue& waited = a[7]["value"];
  ASSERT_EQ(waited["status"], "completed") << waited.dump();
  EXPECT_EQ(waited["result"]["compared"], 0);

  JSONValue groups = dailiesOf(a[8])["syncGroups"];
  ASSERT_EQ(groups.size(), 1u) << groups.dump();
  const JSONValue& group = groups[0];
  EXPECT_EQ(group["soundAssetID"], sound);
  EXPECT_EQ(group["method"], "sound");
  EXPECT_TRUE(group["id"].get<std::string>().starts_with("sync-"));
  ASSERT_EQ(group["takes"].size(), 2u);
  EXPECT_EQ(group["takes"][0], JSONValue({{"assetID", sound}, {"offset", 0}, {"match", 1}}));
  EXPECT_EQ(group["takes"][1]["assetID"], movie);
  const double offset = group["takes"][1]["offset"], match = group["takes"][1]["match"];
  EXPECT_NEAR(offset, 5.0, 0.01);
  EXPECT_GE(match, 0.6);
  EXPECT_EQ(waited["result"]["syncGroups"], groups);

  EXPECT_EQ(a[9]["value"], JSONValue({{"syncGroups", groups}, {"note", "Nothing new to compare."}}));

  EXPECT_EQ(a[10]["value"]["kind"], "sync");
  const JSONValue& forced = a[11]["value"];
  ASSERT_EQ(forced["status"], "completed") << forced.dump();
  EXPECT_EQ(forced["result"]["compared"], 0);
  EXPECT_EQ(forced["result"]["skippedByDate"], 0);
  JSONValue again = dailiesOf(a[12])["syncGroups"];
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0]["id"], group["id"]);
  EXPECT_EQ(again[0]["takes"], group["takes"]);
  EXPECT_EQ(again[0]["soundAssetID"], sound);

  // Only the two takes were checked: not the 9.9 s recording, not the still.
  auto checked = subprocess::runProgram(
      {"sqlite3", (film / "project.sqlite").string(),
       "SELECT json_extract(CAST(payload AS TEXT), '$.syncChecked') FROM directing WHERE key = 'dailies'"},
      "");
  EXPECT_EQ(checked.out, json::dump(JSONValue::array({std::min(sound, movie), std::max(sound, movie)})) + "\n")
      << checked.err;

  // One curve per take and one pair, cached whole.
  fs::path sync = syncFolder(m.folder / "caches");
  EXPECT_EQ(curveFiles(sync), 2u);
  JSONValue pairs = json::parse(readText(sync / "pairs.json"));
  ASSERT_EQ(pairs.size(), 1u) << pairs.dump();
  EXPECT_EQ(pairs.begin().value().size(), 3u);
  for (const auto& entry : fs::directory_iterator(sync))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "no temporary file left";

  // Each pass logs its group under "sync", a whole match with its ".0".
  const std::string matchText = fmt::format("{}", match) + (match == std::floor(match) ? ".0" : "");
  std::string expected = fmt::format(
      "INFO [sync] In sync by sound: sound.wav +0.000 s (1.0), movie.mov +{:.3f} s ({}); sound from sound.wav", offset,
      matchText);
  std::string log = readText(m.folder / "logs" / "Korvessan.log");
  size_t lines = 0;
  for (size_t at = log.find(expected); at != std::string::npos; at = log.find(expected, at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << expected << "\n" << log;
}

TEST(SyncServer, APairTheDirectorSeparatedIsNeitherComparedNorCached) {
  SyncMedia m;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (m.folder / "caches").string()};
  fs::path film = m.folder / "Apart.korvessan";
  ProjectStore::create(film, "Apart");
  JSONValue imported = callTools(m.folder.path(), film,
                                 JSONValue::array({call("korvessan_import", {{"path", m.sound.string()}}),
                                                   call("korvessan_import", {{"path", m.movie.string()}})}));
  ASSERT_EQ(imported.size(), 2u);
  std::string sound = imported[0]["value"]["asset"]["id"], movie = imported[1]["value"]["asset"]["id"];
  {
    ProjectStore store(film);
    store.values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Took a take out of sync", [&](Dailies& d) {
      d.notInSync = {{std::min(sound, movie), std::max(sound, movie)}};
    });
  }
  JSONValue a = callTools(
      m.folder.path(), film,
      JSONValue::array({call("korvessan_sync_takes"), call("korvessan_job", {{"jobID", "{{0.id}}"}, {"wait", 120}})}));
  ASSERT_EQ(a.size(), 2u);
  const JSONValue& job = a[1]["value"];
  ASSERT_EQ(job["status"], "completed") << job.dump();
  EXPECT_EQ(job["result"], JSONValue({{"syncGroups", JSONValue::array()}, {"compared", 0}, {"skippedByDate", 0}}));
  fs::path sync = syncFolder(m.folder / "caches");
  EXPECT_EQ(curveFiles(sync), 2u);
  EXPECT_EQ(readText(sync / "pairs.json"), "{}");
}

}  // namespace
}  // namespace korvessan::testing::sdk
