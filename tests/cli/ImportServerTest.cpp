// The MCP SDK's own client against `korvessan mcp --project <film>`: a clip
// made by ffmpeg is imported and read back as ffprobe reads it, and a note is
// written, paged, answered and put in context through the note tools.

#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <string>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// from_chars ignores the locale, so a decimal point is read the same on any machine. Text that
// doesn't start with a number leaves the value at 0.
double number(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Turns ffprobe's frame rates into a number: "25/1" gives 25 and "30000/1001" about 29.97. The
// text must contain its slash.
double rate(const std::string& fraction) {
  size_t slash = fraction.find('/');
  return number(fraction.substr(0, slash)) / number(fraction.substr(slash + 1));
}

// ffmpeg prints nothing on success, and empty text isn't valid JSON, so no output becomes a null
// value. A failed program is recorded with its error text, and the caller goes on.
JSONValue run(const std::vector<std::string>& argv) {
  auto done = subprocess::runProgram(argv, "");
  EXPECT_EQ(done.status, 0) << argv[0] << ": " << done.err;
  return done.out.empty() ? JSONValue() : json::parse(done.out);
}

TEST(ImportServer, TheSdkClientImportsAClipAndWorksANote) {
  std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/import-client.mjs";
  // Checked before any media is made, so a machine without the Node packages gets the command to
  // run and not an import error from the script.
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  std::string film = (folder / "Cut.korvessan").string();
  // The returned store isn't kept, so this process no longer holds it when the server opens the
  // film.
  ProjectStore::create(film, "Cut");

  // Picture and two sound tracks: English mono at 48 kHz, French stereo at 44.1 kHz.
  std::string clip = (folder / "scene 4.mov").string();
  // All three inputs are mapped by hand because ffmpeg would otherwise keep only one sound stream.
  // -ac:a:1 makes just the second sound stereo, so the two tracks differ in channels, rate and
  // language and can't be mixed up unnoticed.
  run({"ffmpeg",
       "-v",
       "error",
       "-y",
       "-f",
       "lavfi",
       "-i",
       "testsrc=size=160x90:rate=25:duration=2",
       "-f",
       "lavfi",
       "-i",
       "sine=frequency=440:sample_rate=48000:duration=2",
       "-f",
       "lavfi",
       "-i",
       "sine=frequency=660:sample_rate=44100:duration=2",
       "-map",
       "0",
       "-map",
       "1",
       "-map",
       "2",
       "-c:v",
       "libx264",
       "-preset",
       "ultrafast",
       "-pix_fmt",
       "yuv420p",
       "-c:a",
       "aac",
       "-ac:a:1",
       "2",
       "-metadata:s:a:0",
       "language=eng",
       "-metadata:s:a:1",
       "language=fra",
       clip});

  JSONValue seen = run({"node", script, KORVESSAN_BINARY, film, clip});
  ASSERT_TRUE(seen.is_object());

  JSONValue imported = seen["imported"];
  ASSERT_FALSE(imported["isError"].get<bool>()) << imported.dump();
  // The import is the first edit of a new film, so the revision is 1.
  EXPECT_EQ(imported["value"]["editRevision"], 1);
  JSONValue inspected = seen["inspected"]["value"];
  ASSERT_EQ(inspected["project"]["assets"].size(), 1u);
  JSONValue asset = inspected["project"]["assets"][0];
  EXPECT_EQ(asset["id"], imported["value"]["asset"]["id"]);
  EXPECT_EQ(asset["path"], clip);
  EXPECT_EQ(asset["name"], "scene 4.mov");
  EXPECT_FALSE(inspected["sequence"]["clips"].empty());
  // The width is the clip's own 160; nothing in this test sets a size for the sequence.
  EXPECT_EQ(inspected["sequence"]["width"], 160);

  // The streams, as ffprobe reads the same file.
  JSONValue probe = run({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", clip});
  // ffprobe prints durations with six decimals, hence the tolerance of a microsecond.
  EXPECT_NEAR(decode<MediaTime>(asset["duration"]).seconds(), number(probe["format"]["duration"]), 1e-6);
  // ffprobe lists all streams together while the asset keeps picture and sound apart, so each kind
  // has its own counter.
  size_t v = 0, a = 0;
  for (const auto& stream : probe["streams"]) {
    // ffprobe gives the id as hexadecimal text such as "0x1"; base 16 accepts the prefix.
    int id = static_cast<int>(std::stol(stream["id"].get<std::string>(), nullptr, 16));
    if (stream["codec_type"] == "video") {
      SCOPED_TRACE("video " + std::to_string(v));
      ASSERT_LT(v, asset["video"].size());
      // The counter moves on here, after the bounds check and the trace have used its old value.
      JSONValue s = asset["video"][v++];
      EXPECT_EQ(s["id"], id);
      EXPECT_EQ(s["width"], stream["width"]);
      EXPECT_EQ(s["height"], stream["height"]);
      EXPECT_NEAR(s["frameRate"].get<double>(), rate(stream["avg_frame_rate"].get<std::string>()), 1e-4);
    } else if (stream["codec_type"] == "audio") {
      SCOPED_TRACE("audio " + std::to_string(a));
      ASSERT_LT(a, asset["audio"].size());
      JSONValue s = asset["audio"][a];
      EXPECT_EQ(s["id"], id);
      // The index counts sound streams alone from zero, unlike the id, which is the stream's
      // number in the file.
      EXPECT_EQ(s["index"], a);
      EXPECT_EQ(s["channels"], stream["channels"]);
      EXPECT_EQ(s["sampleRate"].get<double>(), number(stream["sample_rate"].get<std::string>()));
      // The file was tagged with three-letter codes, eng and fra; the asset reports the two-letter
      // forms.
      EXPECT_EQ(s["language"], a == 0 ? "en" : "fr");
      ++a;
    }
  }
  // The loop shows that each stream in the file is in the asset. Equal counts show the reverse,
  // that the asset lists none the file lacks.
  EXPECT_EQ(v, asset["video"].size());
  // Without the fixed 2, a clip that had lost its sound would pass, as both sides would agree on
  // less.
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(asset["audio"].size(), 2u);

  // Importing the same file twice is refused with its own code, and the whole answer is compared,
  // so no other field may appear.
  EXPECT_EQ(
      seen["again"],
      JSONValue({{"isError", true},
                 {"value", {{"code", "already_imported"}, {"message", "This file is already in the project."}}}}));

  // The note tools over the same server.
  JSONValue note = seen["note"]["value"];
  ASSERT_FALSE(seen["note"]["isError"].get<bool>()) << note.dump();
  EXPECT_EQ(note["author"], "Director");
  // Still 1, the revision the import reached.
  EXPECT_EQ(note["editRevision"], 1);
  JSONValue page = seen["page"]["value"];
  ASSERT_EQ(page["comments"].size(), 1u);
  EXPECT_EQ(page["comments"][0]["id"], note["id"]);
  EXPECT_EQ(page["hasMore"], false);
  JSONValue replied = seen["replied"]["value"];
  // The reply and the change of status arrive together in one answer.
  EXPECT_EQ(replied["status"], "addressed");
  ASSERT_EQ(replied["replies"].size(), 1u);
  EXPECT_EQ(replied["replies"][0]["author"], "Agent");
  EXPECT_EQ(replied["replies"][0]["text"], "Held it.");
  // The reply brings the note back after the cursor.
  ASSERT_EQ(seen["later"]["value"]["comments"].size(), 1u);
  EXPECT_EQ(seen["later"]["value"]["comments"][0]["status"], "addressed");
  // An agent never accepts a note: refused before the store is reached.
  EXPECT_TRUE(seen["accepted"]["isError"].get<bool>());
  EXPECT_EQ(seen["accepted"]["value"]["code"], "invalid_arguments");

  JSONValue context = seen["context"]["value"];
  ASSERT_FALSE(seen["context"]["isError"].get<bool>()) << context.dump();
  // An empty list would let the loop below pass without checking anything, so it is ruled out
  // first.
  ASSERT_FALSE(context["anchors"].empty());
  for (const auto& anchor : context["anchors"]) {
    EXPECT_EQ(anchor["source"]["assetID"], asset["id"]);
    EXPECT_EQ(anchor["currentProjection"]["status"], "exact");
  }
  EXPECT_EQ(context["sourceAssets"].size(), 1u);
  // This request brings no pictures; the one checked further down does.
  EXPECT_EQ(context["frames"], JSONValue::array());
  // The suggested preview ends at 2 s, which is where the two-second clip ends.
  EXPECT_EQ(context["previewTool"]["start"], 0.5);
  EXPECT_EQ(context["previewTool"]["end"], 2);
  // With media, the note's moment is drawn from the cut.
  JSONValue pictures = seen["pictures"]["value"];
  ASSERT_FALSE(seen["pictures"]["isError"].get<bool>()) << pictures.dump();
  ASSERT_FALSE(pictures["frames"].empty()) << pictures.dump();
  // Between one and three frames are accepted, as the line above has ruled out none.
  EXPECT_LE(pictures["frames"].size(), 3u);
  for (const auto& frame : pictures["frames"]) {
    EXPECT_EQ(frame["mimeType"], "image/png");
    // The files are looked up after the client has finished, so they must outlast the call that
    // made them.
    EXPECT_TRUE(std::filesystem::is_regular_file(frame["path"].get<std::string>())) << frame.dump();
  }
  // The clip has sound, so a sample of it comes along.
  ASSERT_TRUE(pictures.contains("audioSample")) << pictures.dump();
  EXPECT_TRUE(std::filesystem::is_regular_file(pictures["audioSample"]["path"].get<std::string>()));
}

}  // namespace
}  // namespace korvessan::testing
