// Captions and credits through the MCP SDK's own client against the real
// `korvessan mcp`: a batch only validated says what it would lay and makes
// nothing, and credits the director hasn't written are refused.

#include "cli/SdkCalls.hpp"
#include "cli/Subprocess.hpp"
#include "support/TestFolder.hpp"

#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

// The take and its transcript are written straight into the store, so the only calls the server
// gets are the two edits under test. Nothing here writes a.mov: neither the validated batch nor
// the refused one needs the media.
TEST(CaptionsServer, AValidatedBatchMakesNothingAndUnwrittenCreditsAreRefused) {
  TestFolder folder;
  // The variables are set before a store is opened or a server started, so both work inside the
  // test's folder. The folder is declared first and so removed last, after the variables have
  // their old values back.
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
  // The two words follow each other without a gap, from 1 to 2 s, and make up the single caption
  // that the warning below counts.
  store->cuts().saveTranscript(SourceTranscript(
      "asset-a", 1, "en-US", "test",
      {{"word-0", "Hello", MediaRange::fromSeconds(1, 1.5)}, {"word-1", "there.", MediaRange::fromSeconds(1.5, 2)}}));
  // Taken after the setup: it is the base of both edits, and finding it unchanged at the end shows
  // that neither of them reached the film.
  const int64_t revision = store->revision();
  // Each batch holds one operation with no settings of its own. The keys differ so that the second
  // call can't pass for a repeat of the first.
  auto batch = [&](const char* op, bool validateOnly, const char* key) {
    JSONValue arguments{
        {"baseEditRevision", revision}, {"operations", JSONValue::array({{{"op", op}}})}, {"idempotencyKey", key}};
    if (validateOnly) arguments["validateOnly"] = true;
    return call("korvessan_edit", std::move(arguments));
  };
  // Only the captions are validated; the credits are sent as a real edit, so their refusal isn't
  // owed to validateOnly. The answers come back in the order of the calls.
  JSONValue answers =
      callTools(folder.path(), film, JSONValue::array({batch("captions", true, "c"), batch("credits", false, "r")}));
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_EQ(answers[0]["isError"], false) << json::dump(answers[0]);
  EXPECT_EQ(answers[0]["value"]["operations"][0]["warnings"],
            JSONValue::array({"Checked without making the graphics: 1 would be laid."}))
      << json::dump(answers[0]);
  // The same folder that a real captions edit fills in the next test.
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

// How many of the movie's pixels at `seconds` are not wholly clear.
int64_t shownPixels(const std::string& movie, double seconds) {
  // alphaextract turns the frame's alpha into a gray picture, and rawvideo writes it as one byte
  // for each pixel with no header, so a byte other than zero is a pixel that shows something.
  auto frame =
      subprocess::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-ss", fmt::format("{:.3f}", seconds), "-i", movie,
                              "-frames:v", "1", "-vf", "alphaextract,format=gray", "-f", "rawvideo", "-"},
                             "");
  EXPECT_EQ(frame.status, 0) << frame.err;
  // An empty output would count as 0 pixels and pass for a clear frame, so it has to fail here.
  EXPECT_FALSE(frame.out.empty());
  return std::count_if(frame.out.begin(), frame.out.end(), [](char c) { return c != 0; });
}

// The real maker and runtime: a take whose sound has tone bursts where its
// words are, words imported on it, and one captions operation. Its first
// line leaves the screen a moment after its words, not over the long pause
// before the next.
TEST(CaptionsServer, CaptionsAreMadeByTheWebMakerAndLaidAboveThePicture) {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv config{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};
  fs::create_directories(folder / "config");
  SettingsStore(folder / "config" / (std::string(SharedSettings::suiteName) + ".json")).set("lookAutomatically", false);
  const fs::path take = folder / "take.mov";
  // The bursts at 1–1.4, 1.6–2 and 5–5.4 s match the words imported below. The commas inside the
  // expression are escaped, since a bare one would end the filter in ffmpeg's graph syntax.
  auto made = subprocess::runProgram(
      {"ffmpeg",
       "-nostdin",
       "-v",
       "error",
       "-y",
       "-f",
       "lavfi",
       "-i",
       "testsrc2=s=640x360:r=30:d=7",
       "-f",
       "lavfi",
       "-i",
       "aevalsrc=if(between(t\\,1\\,1.4)+between(t\\,1.6\\,2)+between(t\\,5\\,5.4)\\,0.5*sin(2*PI*440*t)\\,0):"
       "s=48000:d=7",
       "-c:v",
       "libx264",
       "-pix_fmt",
       "yuv420p",
       "-c:a",
       "aac",
       "-shortest",
       take.string()},
      "");
  ASSERT_EQ(made.status, 0) << made.err;
  const fs::path film = folder / "Captioned.korvessan";
  auto store = ProjectStore::create(film, "Captioned");
  // A range is sent as a start and a duration, not as two ends, each counted in 600ths of a
  // second: a word at 5 s has a start value of 3000.
  auto span = [](double start, double end) {
    return JSONValue{{"start", {{"value", int64_t(start * 600)}, {"timescale", 600}}},
                     {"duration", {{"value", int64_t((end - start) * 600)}, {"timescale", 600}}}};
  };
  // The ids don't exist yet when this is built. The names in double braces are filled in from the
  // answer to call 0 of the same callTools, so the import has to come first in that list.
  JSONValue transcript{{"assetID", "{{0.asset.id}}"},
                       {"audioTrackID", "{{0.asset.audio.0.id}}"},
                       {"language", "en-US"},
                       {"provider", "import"},
                       {"words", JSONValue::array({{{"id", "w1"}, {"text", "Hello"}, {"range", span(1, 1.4)}},
                                                   {{"id", "w2"}, {"text", "there."}, {"range", span(1.6, 2)}},
                                                   {{"id", "w3"}, {"text", "Again."}, {"range", span(5, 5.4)}}})}};
  JSONValue imported = callTools(folder.path(), film,
                                 JSONValue::array({call("korvessan_import", {{"path", take.string()}}),
                                                   call("korvessan_import_transcript", {{"transcript", transcript}})}));
  ASSERT_EQ(imported.size(), 2u);
  ASSERT_FALSE(imported[0]["isError"]) << json::dump(imported[0]);
  ASSERT_FALSE(imported[1]["isError"]) << json::dump(imported[1]);
  const std::string asset = imported[0]["value"]["asset"]["id"];
  // The take is laid whole from 0 s, so a word's time in the take is also its time in the cut. The
  // revision is read afresh, as the server has changed the film since it was created.
  store->update(store->revision(), "cut", "cut", "Cut the take", [&](Project& project) {
    project.sequences.front().clips = {
        Clip("clip-a", asset, "take", ClipKind::video, 0, MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 7), 1)};
  });
  JSONValue answers =
      callTools(folder.path(), film,
                JSONValue::array({call("korvessan_edit", {{"baseEditRevision", store->revision()},
                                                          {"operations", JSONValue::array({{{"op", "captions"}}})},
                                                          {"idempotencyKey", "captions"}})}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0]["isError"], false) << json::dump(answers[0]);

  // The caption graphic is the runtime's captions-style page reading its lines.
  const fs::path graphic = film / "Editor" / "Graphics" / "captions-1";
  EXPECT_TRUE(fs::exists(graphic / "captions.js"));
  EXPECT_TRUE(fs::exists(graphic / "index.html"));
  const Project project = store->read();
  const Sequence& sequence = project.sequence();
  // The captions arrive as a clip of a rendered movie, so the one to find is a video clip other
  // than the take.
  const auto laid = std::find_if(sequence.clips.begin(), sequence.clips.end(),
                                 [](const Clip& c) { return c.id != "clip-a" && c.kind == ClipKind::video; });
  ASSERT_NE(laid, sequence.clips.end()) << json::dump(answers[0]);
  EXPECT_GT(laid->layer, 0);
  const auto movie = std::find_if(project.assets.begin(), project.assets.end(),
                                  [&](const MediaAsset& a) { return laid->assetID && a.id == *laid->assetID; });
  ASSERT_NE(movie, project.assets.end());
  // The codec comes first in ffprobe's line, so the text before the comma is compared; the pixel
  // format is there for the failure message.
  auto probe = subprocess::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "stream=codec_name,pix_fmt", "-of", "csv=p=0", movie->path},
                                      "");
  EXPECT_EQ(probe.out.substr(0, probe.out.find(',')), "prores") << probe.out;

  // The graphic starts with the first word at 1 s: "Hello there." is on
  // screen with its words and gone from 2.6 s, through the pause, until
  // "Again." at 5 s.
  EXPECT_NEAR(laid->start.seconds(), 1, 1e-6);
  // The samples lie on both sides of each change: 2.3 s is past the last word's end at 2 s but
  // before 2.6 s, and 4.8 s is just short of "Again."
  const struct {
    double cut;
    bool shown;
  } frames[] = {{1.5, true}, {2.3, true}, {3.0, false}, {4.0, false}, {4.8, false}, {5.2, true}};
  for (const auto& f : frames) {
    SCOPED_TRACE(fmt::format("at {} s of the cut", f.cut));
    // The graphic is laid from 1 s, so its own clock runs one second behind the cut's: 5.2 s of
    // the cut is 4.2 s of the movie.
    const int64_t shown = shownPixels(movie->path, f.cut - 1);
    if (f.shown)
      EXPECT_GT(shown, 0);
    else
      EXPECT_EQ(shown, 0);
  }
}

}  // namespace
}  // namespace korvessan::testing::sdk
