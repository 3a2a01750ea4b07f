// Cut points of real takes through the MCP SDK's own client against the real
// `korvessan mcp`: a box that moves once is one peak of action, a split
// snapped to action lands on it, a plain pattern shows no face turned to the
// camera while a looped portrait does, and the measured chunks are kept in
// cache files named by the digest of their key that the next call reads.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/store/ProjectStore.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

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

std::string sha256sum(const std::string& text, const fs::path& scratch) {
  fs::path file = scratch / "key.txt";
  std::ofstream(file, std::ios::binary) << text;
  auto run = subprocess::runProgram({"sha256sum", file.string()}, "");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out.substr(0, 64);
}

// The shortest decimal that reads back the same, whole values with ".0".
std::string decimal(double value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

struct CutPointFilm {
  TestFolder folder;
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "logs").string()};
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  fs::path film = folder / "Points.korvessan";
  fs::path box = folder / "box.mov", pattern = folder / "pattern.mov", face = folder / "face.mov";
  CutPointFilm() {
    ProjectStore::create(film, "Points");
    // A white box that holds still, crosses the frame from 3.3 s to 3.7 s, and holds again.
    ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=640x360:r=30:d=6", "-f", "lavfi", "-i",
            "color=c=white:s=80x80:r=30:d=6", "-filter_complex",
            "[0][1]overlay=x='if(lt(t,3.3),60,if(gt(t,3.7),460,60+(t-3.3)*1000))':y=140", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", box.string()});
    ffmpeg({"-f", "lavfi", "-i", "smptebars=s=640x360:r=30:d=6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
            "yuv420p", pattern.string()});
    // The portrait held for 6 s in the middle of a dark frame.
    ffmpeg({"-loop", "1", "-framerate", "30", "-t", "6", "-i",
            std::string(KORVESSAN_SOURCE_DIR) + "/tests/media/fixtures/astronaut.jpg", "-vf",
            "scale=360:360,pad=640:360:140:0:color=0x202020", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
            "yuv420p", face.string()});
  }
  fs::path cutPointsFolder() {
    for (const auto& entry : fs::directory_iterator(folder / "caches"))
      if (fs::is_directory(entry.path() / "CutPoints")) return entry.path() / "CutPoints";
    ADD_FAILURE() << "no CutPoints cache folder";
    return {};
  }
};

JSONValue points(const std::string& asset, const std::vector<std::string>& kinds) {
  return call("korvessan_cut_points",
              {{"assetID", asset}, {"sourceRange", {{"start", 0}, {"end", 6}}}, {"kinds", JSONValue(kinds)}});
}

TEST(CutPointServer, ActionBlinksAndTheirCacheThroughTheSdk) {
  CutPointFilm f;
  JSONValue imported = callTools(f.folder.path(), f.film,
                                 JSONValue::array({call("korvessan_import", {{"path", f.box.string()}}),
                                                   call("korvessan_import", {{"path", f.pattern.string()}}),
                                                   call("korvessan_import", {{"path", f.face.string()}})}));
  ASSERT_EQ(imported.size(), 3u);
  for (const JSONValue& answer : imported) ASSERT_FALSE(answer["isError"]) << answer.dump();
  const JSONValue box = imported[0]["value"]["asset"];
  const std::string boxID = box["id"], patternID = imported[1]["value"]["asset"]["id"],
                    faceID = imported[2]["value"]["asset"]["id"];

  JSONValue a = callTools(
      f.folder.path(), f.film,
      JSONValue::array({points(boxID, {"action"}), points(patternID, {"blink", "action"}), points(faceID, {"blink"})}));
  ASSERT_EQ(a.size(), 3u);
  for (const JSONValue& answer : a) ASSERT_FALSE(answer["isError"]) << answer.dump();
  // One peak of action while the box moves, and the sentence says so.
  const JSONValue& moved = a[0]["value"];
  ASSERT_EQ(moved["points"].size(), 1u) << moved.dump();
  const JSONValue& peak = moved["points"][0];
  EXPECT_EQ(peak["kind"], "action");
  const double t = peak["t"];
  EXPECT_GE(t, 3.3);
  EXPECT_LE(t, 3.7);
  EXPECT_GT(peak["strength"].get<double>(), 0.3);
  EXPECT_EQ(moved["says"], "1 peak of action over 0.00 s–6.00 s of box.");
  // No face on the pattern; the portrait is turned to the camera, eyes and all.
  const std::string noFace = "No face there is turned to the camera and near enough to see its eyes";
  EXPECT_NE(a[1]["value"]["says"].get<std::string>().find(noFace), std::string::npos) << a[1].dump();
  EXPECT_EQ(a[2]["value"]["says"].get<std::string>().find(noFace), std::string::npos) << a[2].dump();

  // Each take's chunk lies in the file its key's digest names.
  fs::path cache = f.cutPointsFolder();
  const std::string key = box["path"].get<std::string>() + ":" + std::to_string(box["fileSize"].get<int64_t>()) + ":" +
                          decimal(box["modifiedAt"].get<double>()) + ":cutpoints-v2";
  fs::path kept = cache / (sha256sum(key, f.folder.path()) + ".json");
  ASSERT_TRUE(fs::exists(kept)) << key;
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(cache)) files += entry.path().extension() == ".json";
  EXPECT_EQ(files, 3u);
  JSONValue stored = json::parse(readText(kept));
  EXPECT_EQ(stored["version"], 2);
  ASSERT_EQ(stored["chunks"]["0"]["actions"].size(), 1u);

  // The next call reads the file: a strength changed there is what it answers.
  stored["chunks"]["0"]["actions"][0]["strength"] = 0.123;
  std::ofstream(kept) << json::dump(stored);

  // A shot of the box on V1; a split near the peak snaps to it.
  int64_t revision = 0;
  {
    ProjectStore store(f.film);
    store.update(store.revision(), "shot", "shot", "Placed the box", [&](Project& project) {
      project.sequences.front().clips = {
          Clip("clip-box", boxID, "box.mov", ClipKind::video, 0, MediaTime::zero, MediaRange::fromSeconds(0, 6), 1)};
    });
    revision = store.revision();
  }
  const double asked = t + 4.0 / 30;
  JSONValue b = callTools(
      f.folder.path(), f.film,
      JSONValue::array(
          {points(boxID, {"action"}),
           call(
               "korvessan_edit",
               {{"baseEditRevision", revision},
                {"idempotencyKey", "snap-1"},
                {"summary", "Cut on the move"},
                {"operations",
                 JSONValue::array({{{"op", "split"}, {"clipID", "clip-box"}, {"at", asked}, {"snap", "action"}}})}})}));
  ASSERT_EQ(b.size(), 2u);
  ASSERT_FALSE(b[0]["isError"]) << b[0].dump();
  EXPECT_EQ(b[0]["value"]["points"][0]["strength"], 0.12);
  ASSERT_FALSE(b[1]["isError"]) << b[1].dump();
  EXPECT_EQ(b[1]["value"]["committed"], true) << b[1].dump();

  ProjectStore store(f.film);
  const Project film = store.read();
  const auto& clips = film.sequences.front().clips;
  ASSERT_EQ(clips.size(), 2u);
  // The cut lands on the frame of the peak, not where it was asked.
  const double cut = clips[0].end().seconds();
  EXPECT_NEAR(cut, t, 0.5 / 30 + 0.001);
  EXPECT_GT(std::fabs(cut - asked), 2.0 / 30);
}

}  // namespace
}  // namespace korvessan::testing::sdk
