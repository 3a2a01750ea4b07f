// `korvessan_frame` through the MCP SDK's own client against the real
// `korvessan mcp`, on a film whose take is a real movie.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

// Member order matters: `folder` comes first because the paths and both environment values below
// are built from it, and C++ destroys members in reverse, so it outlives them. Both variables are
// set before the constructor body creates the store.
struct MovieFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  fs::path film = folder / "Frames.korvessan";
  fs::path movie = folder / "take.mov";

  // Renders a four-second 320x180 test pattern at 24 frames a second, then registers it as the
  // film's only asset and clip. The figures given to `MediaAsset` and `Clip` repeat the ffmpeg
  // arguments, so change them together.
  MovieFilm() {
    auto made = subprocess::runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=24:duration=4",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie.string()},
        "");
    // A constructor can't use the ASSERT macros, which return from the function, so a failed
    // render is recorded here and setup carries on.
    EXPECT_EQ(made.status, 0) << made.err;
    // The braces zero the struct, so size and time read as 0 if the movie is missing.
    struct stat st {};
    ::stat(movie.c_str(), &st);
    // Joins whole seconds and nanoseconds into fractional seconds: 10 s and 500000000 ns give
    // 10.5.
    double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    auto store = ProjectStore::create(film, "Frames");
    store->update(store->revision(), "take", "take", "Imported take", [&](Project& project) {
      project.assets.push_back(MediaAsset("asset-a", "take.mov", movie.string(), MediaTime::fromSeconds(4),
                                          {VideoStream(0, 320, 180, 24)}, {}, static_cast<int64_t>(st.st_size),
                                          modified, std::nullopt));
      // The clip plays source seconds 0 to 4 from the start of the cut, which sets the time limit
      // the test probes.
      project.sequences.front().clips.push_back(Clip("clip-a", "asset-a", "a", ClipKind::video, 0,
                                                     MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 4), 1));
    });
  }

  // Sends the whole batch through one run of the node client and parses its standard output. A
  // failed run gives an empty array, so callers must check the size before indexing.
  JSONValue call(const JSONValue& calls) {
    fs::path file = folder / "calls.json";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // node opens it.
    std::ofstream(file) << json::dump(calls);
    std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/frame-client.mjs";
    auto run = subprocess::runProgram({"node", script, KORVESSAN_BINARY, film.string(), file.string()}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? json::parse(run.out) : JSONValue::array();
  }
};

// The ffprobe options leave just the bare number on output. `std::stoi` stops at the newline after
// it and throws if there is no number at all.
int pngWidth(const std::string& path) {
  auto probe = subprocess::runProgram(
      {"ffprobe", "-v", "error", "-show_entries", "stream=width", "-of", "default=nw=1:nk=1", path}, "");
  return std::stoi(probe.out);
}

TEST(FrameServerTest, AnswersFramesWithTheirPicturesInOrder) {
  MovieFilm film;
  const std::string timesMessage = "times lists 1 to 8 nonnegative cut seconds.";
  JSONValue answers = film.call(JSONValue::array({
      call("korvessan_frame", {{"times", {0, 1.5, 3}}}),
      call("korvessan_frame", {{"times", {0, 1, 2, 3, 0, 1, 2, 3, 0}}}),
      call("korvessan_frame", {{"times", {-1}}}),
      call("korvessan_frame", {{"times", JSONValue::array()}}),
      call("korvessan_frame", {{"time", 1}, {"maxDimension", 100}}),
      call("korvessan_frame", {{"time", 1}, {"maxDimension", 5000}}),
      call("korvessan_frame", {{"time", 4}}),
      call("korvessan_frame", {{"assetID", "asset-a"}, {"time", 1}}),
      // The cut is compiled before the times are read.
      call("korvessan_frame", {{"sequenceID", "nope"}, {"times", JSONValue::array()}}),
  }));
  // Answers are matched to calls by position, so a call added mid-batch shifts the indexes below.
  ASSERT_EQ(answers.size(), 9u);
  // Call 3 sends the same empty list with no `sequenceID` and gets `invalid_time` instead.
  EXPECT_EQ(answers[8]["value"]["code"], "sequence_not_found");

  const JSONValue& three = answers[0];
  ASSERT_FALSE(three["isError"]) << three;
  ASSERT_EQ(three["value"]["frames"].size(), 3u);
  const double wanted[] = {0, 1.5, 3};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const JSONValue& frame = three["value"]["frames"][i];
    // Times arrive as a fraction. Dividing as doubles keeps the half second: 900 over 600 gives
    // 1.5, where integers would give 1.
    EXPECT_DOUBLE_EQ(frame["requestedTime"]["value"].get<double>() / frame["requestedTime"]["timescale"].get<double>(),
                     wanted[i]);
    EXPECT_EQ(frame["width"], 640) << "640 by default with times";
    EXPECT_EQ(frame["mimeType"], "image/png");
  }
  EXPECT_EQ(three["imageTypes"], JSONValue({"image/png", "image/png", "image/png"}));
  EXPECT_EQ(three["images"], three["files"]) << "the images are the frames' files, in order";
  EXPECT_EQ(three["value"]["editRevision"], three["value"]["frames"][0]["editRevision"]);

  // Nine times, a negative time and an empty list all get the same refusal.
  for (size_t i : {1u, 2u, 3u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(answers[i]["isError"]);
    EXPECT_EQ(answers[i]["value"]["code"], "invalid_time");
    EXPECT_EQ(answers[i]["value"]["message"], timesMessage);
  }
  // The 320-wide take fills a 1920-wide cut, so sizes show the bounds.
  EXPECT_EQ(pngWidth(answers[4]["value"]["path"]), 160);
  EXPECT_EQ(answers[4]["images"], answers[4]["files"]);
  // A limit of 100 gave 160 above, and 5000 gives 1920 here.
  EXPECT_EQ(pngWidth(answers[5]["value"]["path"]), 1920);
  // The end of the cut is exclusive: 3 was answered in the first call, but 4 is refused.
  EXPECT_EQ(answers[6]["value"]["code"], "invalid_time");
  EXPECT_EQ(answers[6]["value"]["message"], "Frame time must fall inside the cut.");
  // With a take the frame is the take's own, at its source time.
  ASSERT_FALSE(answers[7]["isError"]) << answers[7];
  EXPECT_EQ(answers[7]["value"]["assetID"], "asset-a");
  EXPECT_EQ(answers[7]["value"]["time"], 1.0);
  // 320 is the movie's own width, not the cut's 1920.
  EXPECT_EQ(pngWidth(answers[7]["value"]["path"]), 320);
  EXPECT_EQ(answers[7]["images"], answers[7]["files"]);
}

}  // namespace
}  // namespace korvessan::testing::sdk
