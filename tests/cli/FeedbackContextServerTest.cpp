// korvessan_feedback_context through the MCP SDK's own client against the
// real `korvessan mcp`, on a film whose take is a real movie with sound: the
// note's passage comes back as frames of the noted cut and a sound sample,
// each attached to the answer.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Coding.hpp"
#include "core/model/Project.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

// A short real movie is made with ffmpeg and cut whole into a film; tests then add notes through
// the store and ask the server for each note's passage. NotedFilm::call hands all the requests to
// one run of a node client, whose answers come back in the order of the calls. What the server
// says about times and types is checked against the table of cases, and the picture and sound
// files it names are opened with ffprobe or ffmpeg, so a right answer about a wrong file still
// fails.
struct NotedFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  fs::path film = folder / "Noted.korvessan";
  fs::path movie = folder / "take.mov";
  // Kept open for the fixture's whole life, so notes and looks can be added after the film is
  // built. They must be added before call(), which runs the server to its end.
  std::shared_ptr<ProjectStore> store;

  // Four seconds of a test picture and a tone, cut in whole.
  NotedFilm() {
    // 4 s at 24 frames a second is 96 frames, so the last one starts at 95/24 s. The tone is
    // spread to two channels to agree with the AudioStream recorded below.
    auto made = subprocess::runProgram({"ffmpeg",
                                        "-nostdin",
                                        "-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc=size=320x180:rate=24:duration=4",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "sine=frequency=440:sample_rate=48000:duration=4",
                                        "-c:v",
                                        "libx264",
                                        "-preset",
                                        "ultrafast",
                                        "-pix_fmt",
                                        "yuv420p",
                                        "-c:a",
                                        "pcm_s16le",
                                        "-ac",
                                        "2",
                                        movie.string()},
                                       "");
    EXPECT_EQ(made.status, 0) << made.err;
    // The size and time must be read after ffmpeg has finished, since the asset records those of
    // the finished movie. Nanoseconds are added as a fraction of a second.
    struct stat st {};
    ::stat(movie.c_str(), &st);
    double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    store = ProjectStore::create(film, "Noted");
    store->update(store->revision(), "take", "take", "Imported take", [&](Project& project) {
      project.assets.push_back(MediaAsset("asset-a", "take.mov", movie.string(), MediaTime::fromSeconds(4),
                                          {VideoStream(1, 320, 180, 24)},
                                          {AudioStream(2, 0, "Audio 1", 2, 48000, std::nullopt, AudioSettings())},
                                          static_cast<int64_t>(st.st_size), modified, std::nullopt));
      // The cut takes the movie's own size and rate, so a drawn frame is 320 wide and the cut's
      // frames fall on the movie's.
      Sequence& cut = project.sequences.front();
      cut.width = 320;
      cut.height = 180;
      cut.frameRate = FrameRate(24, 1);
      cut.clips = {Clip("clip-a", "asset-a", "take", ClipKind::video, 0, MediaTime::fromSeconds(0),
                        MediaRange::fromSeconds(0, 4), 1)};
    });
  }

  // A range marks a stretch and a time marks a moment; with neither, the note is about the whole
  // cut. It is tied to the revision current when it is added.
  std::string note(std::optional<MediaRange> range, std::optional<MediaTime> time) {
    return store->notes()
        .addComment("Look here.", "Director", std::nullopt, store->revision(), std::nullopt, range, time, std::nullopt)
        .id;
  }

  // A failed run is recorded and gives an empty array, so callers must check the number of answers
  // before they index them.
  JSONValue call(const JSONValue& calls) {
    fs::path file = folder / "calls.json";
    std::ofstream(file) << json::dump(calls);
    std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/frame-client.mjs";
    auto run = subprocess::runProgram({"node", script, KORVESSAN_BINARY, film.string(), file.string()}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? json::parse(run.out) : JSONValue::array();
  }
};

double seconds(const JSONValue& time) {
  return decode<MediaTime>(time).seconds();
}

// The options strip section wrappers and key names, leaving the bare value. If ffprobe prints
// nothing, stod throws and the test fails there.
double probed(const std::string& path, const std::string& entry) {
  auto probe =
      subprocess::runProgram({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1", path}, "");
  return std::stod(probe.out);
}

TEST(FeedbackContextServer, AnswersThePassagesFramesAndSound) {
  NotedFilm f;
  const double frame = 1.0 / 24;
  struct Case {
    const char* name;
    std::string id;
    JSONValue options;
    std::vector<double> times;
    // Empty means the answer must carry no sound sample at all.
    std::optional<std::pair<double, double>> sound;  // start, length
  };
  // Frames are expected at the start, middle and last frame of the passage. A moment's passage
  // runs on to the cut's end here: from 1 s to 4 s the middle is 2.5 and the last frame starts at
  // 4 − 1/24. At 95/24 only one frame is left, so the three fall together and one is returned,
  // with 1/24 s of sound. In the last case includeMedia false wins over includeAudio true.
  const Case cases[] = {
      {"a moment",
       f.note(std::nullopt, MediaTime::fromSeconds(1)),
       JSONValue::object(),
       {1, 2.5, 4 - frame},
       std::pair{1.0, 3.0}},
      {"a moment on the last frame",
       f.note(std::nullopt, MediaTime(95, 24)),
       JSONValue::object(),
       {4 - frame},
       std::pair{4 - frame, frame}},
      {"a stretch, without sound",
       f.note(MediaRange::fromSeconds(0.5, 1.5), std::nullopt),
       JSONValue{{"includeAudio", false}},
       {0.5, 1, 1.5 - frame},
       std::nullopt},
      {"the whole cut",
       f.note(std::nullopt, std::nullopt),
       JSONValue::object(),
       {0, 2, 4 - frame},
       std::pair{0.0, 4.0}},
      {"the whole cut, without media",
       f.note(std::nullopt, std::nullopt),
       JSONValue{{"includeMedia", false}, {"includeAudio", true}},
       {},
       std::nullopt},
  };
  JSONValue calls = JSONValue::array();
  for (const Case& c : cases) {
    JSONValue arguments = c.options;
    arguments["commentID"] = c.id;
    calls.push_back(call("korvessan_feedback_context", arguments));
  }
  JSONValue answers = f.call(calls);
  // This guards the indexing below, also when the client failed and the array is empty.
  ASSERT_EQ(answers.size(), std::size(cases));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const JSONValue& answer = answers[i];
    ASSERT_FALSE(answer["isError"]) << answer;
    const JSONValue& value = answer["value"];
    EXPECT_EQ(value["comment"]["id"], c.id);
    ASSERT_EQ(value["frames"].size(), c.times.size()) << value["frames"];
    for (size_t k = 0; k < c.times.size(); ++k) {
      const JSONValue& drawn = value["frames"][k];
      EXPECT_NEAR(seconds(drawn["requestedTime"]), c.times[k], 1e-6);
      EXPECT_EQ(drawn["mimeType"], "image/png");
      // The frame must come from the cut the note was made on.
      EXPECT_EQ(drawn["editRevision"], value["comment"]["editRevision"]);
      std::string path = drawn["path"].get<std::string>();
      // The frames must land under the cache folder the fixture set, not in the user's own.
      EXPECT_TRUE(path.starts_with((f.folder / "caches").string())) << path;
      EXPECT_EQ(fs::path(path).parent_path().filename(), "Feedback");
      EXPECT_EQ(probed(path, "stream=width"), 320);
    }
    // The pictures attached are the frames' files, in their order.
    EXPECT_EQ(answer["images"], answer["files"]);
    // For the case without media this asks for an empty list of pictures.
    EXPECT_EQ(answer["images"].size(), c.times.size());
    if (c.sound) {
      ASSERT_TRUE(value.contains("audioSample")) << value;
      const JSONValue& sample = value["audioSample"];
      EXPECT_EQ(sample["mimeType"], "audio/wav");
      const MediaRange range = decode<MediaRange>(sample["range"]);
      EXPECT_NEAR(range.start.seconds(), c.sound->first, 1e-6);
      EXPECT_NEAR(range.duration.seconds(), c.sound->second, 1e-6);
      // The length is read from the file itself, hence the wider tolerance. At 0.01 s it is still
      // well below the shortest sample, 1/24 or about 0.042 s, so an empty file wouldn't pass.
      EXPECT_NEAR(probed(sample["path"].get<std::string>(), "format=duration"), c.sound->second, 0.01);
      EXPECT_EQ(answer["soundTypes"], JSONValue::array({"audio/wav"}));
      EXPECT_EQ(answer["sounds"], answer["soundFiles"]);
    } else {
      EXPECT_FALSE(value.contains("audioSample"));
      EXPECT_EQ(answer["sounds"], JSONValue::array());
    }
    // The preview tool is named in every case, with or without media.
    EXPECT_EQ(value["previewTool"]["name"], "korvessan_preview");
  }
}

// The largest difference between two colour channels of any pixel of a PNG.
int mostColour(const std::string& png) {
  // The picture is decoded to bare bytes, three to a pixel. Empty output would give 0, the same as
  // pure grey, so the exit status is what tells a failed decode apart.
  auto raw = subprocess::runProgram(
      {"ffmpeg", "-nostdin", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, "");
  EXPECT_EQ(raw.status, 0) << raw.err;
  int most = 0;
  for (size_t i = 0; i + 2 < raw.out.size(); i += 3) {
    // char may be signed, so a byte of 200 could read as −56 without the cast. A pixel of 200,
    // 190, 180 gives 20; a grey one gives 0.
    int r = static_cast<unsigned char>(raw.out[i]), g = static_cast<unsigned char>(raw.out[i + 1]),
        b = static_cast<unsigned char>(raw.out[i + 2]);
    most = std::max({most, std::abs(r - g), std::abs(g - b), std::abs(r - b)});
  }
  return most;
}

// The note's frames show the cut with the film's look, as every picture of it does.
TEST(FeedbackContextServer, TheFramesWearTheFilmsLook) {
  NotedFilm f;
  LookSettings grey;
  grey.name = "Grey";
  grey.by = "you";
  grey.filters["blackAndWhite"] = 1;
  // The look is saved before the server starts, so the server reads it from the film.
  f.store->looks().setLook(grey, std::nullopt, true);
  JSONValue answers = f.call(JSONValue::array(
      {call("korvessan_feedback_context", {{"commentID", f.note(std::nullopt, MediaTime::fromSeconds(1))}})}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0]["isError"]) << answers[0];
  const JSONValue& frames = answers[0]["value"]["frames"];
  // With no frames the loop below would check nothing and pass.
  ASSERT_FALSE(frames.empty());
  // The test picture has strong colours, far more than 6 apart, so a frame drawn without the look
  // fails. The 6 leaves room for rounding in the colour conversions.
  for (const JSONValue& frame : frames) EXPECT_LE(mostColour(frame["path"].get<std::string>()), 6);
}

}  // namespace
}  // namespace korvessan::testing::sdk
