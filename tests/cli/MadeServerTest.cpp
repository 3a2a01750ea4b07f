// The making tools through the MCP SDK's own client against the real
// `korvessan mcp --project <film>`, with no key and no network: the make
// request's refusals word for word, and slow motion and sharpening made on
// this computer as jobs the editor follows to their end.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/made/MadeCatalog.hpp"
#include "core/model/Project.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;
using sdk::refusal;

// A film with three notes, the first of them turned over, in a temporary folder that also holds
// its caches, library, settings and data. Member order matters: the initialisers run from top to
// bottom and use folder, so folder must come first, and it is then destroyed last, after the
// environment overrides are gone. A test makes takes with take(), imports them through run(), and
// builds its requests with make(), which only returns a call for run() to send. sql() and probe()
// then check the film's database and files without going through the server.
struct MadeFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  // The ledger, the catalogue cache and the settings are the test's own.
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  ScopedEnv settings{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};
  // No key is given, which the no_openrouter_key refusal depends on and which shows that the local
  // kinds need none.
  ScopedEnv key{"KORVESSAN_OPENROUTER_KEY", std::nullopt};
  fs::path film = folder / "Made.korvessan";
  std::shared_ptr<ProjectStore> store;
  std::string turnover;

  MadeFilm() {
    store = ProjectStore::create(film, "Made");
    NoteFields written;
    written.noteState = NoteState::written;
    std::vector<std::string> notes;
    for (const char* text : {"Slow the jump.", "Sharper.", "Music."})
      notes.push_back(store->notes()
                          .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, written)
                          .id);
    // Only the first note is handed over. make() puts this turnover's id into each request it
    // builds.
    turnover = store->turnovers().turnOver({notes[0]}, "notes", Latitude::exact, false, std::nullopt, std::nullopt).id;
    // Today's catalogue, cached: nothing is fetched.
    MadeCatalog catalog = MadeCatalog::builtIn();
    catalog.fetchedAt = store::now();
    JSONValue coded;
    toJSON(coded, catalog);
    fs::create_directories(folder / "data" / "Korvessan");
    // The folder is the one XDG_DATA_HOME names above, with Korvessan below it. The temporary
    // stream closes at the end of the statement, so the file is complete before a server starts.
    std::ofstream(folder / "data" / "Korvessan" / "openrouter-models.json") << coded.dump();
  }

  // ASSERT_EQ needs a function that returns void, and it leaves only this helper. After a failed
  // ffmpeg run, take() still returns its path and the test goes on with the failure recorded.
  void ffmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto run = subprocess::runProgram(argv, "");
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // A take of `seconds` at 25 frames a second with a tone.
  fs::path take(const std::string& name, const std::string& size, int seconds) {
    const fs::path file = folder / name;
    const std::string length = std::to_string(seconds);
    // Picture and sound are generated by ffmpeg's lavfi sources, so no media file is needed. At 25
    // frames a second, 12 seconds give 300 frames.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25:duration=" + length, "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file.string()});
    return file;
  }

  JSONValue make(JSONValue arguments) {
    // A note the case gives itself is kept, so a case can name one that doesn't exist. Other
    // requests are marked as unasked.
    if (!arguments.contains("note")) arguments["note"] = "unasked";
    arguments["turnover"] = turnover;
    return call("korvessan_make", std::move(arguments));
  }

  JSONValue run(const JSONValue& calls) { return sdk::callTools(folder.path(), film, calls); }

  // Runs the sqlite3 program on the film's database. The output keeps its line end, so a count of
  // two reads as "2\n".
  std::string sql(const std::string& query) {
    auto result = subprocess::runProgram({"sqlite3", (film / "project.sqlite").string(), query}, "");
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }

  JSONValue probe(const fs::path& file) {
    // With -count_frames ffprobe decodes the streams and reports nb_read_frames, the frames really
    // there rather than what the header claims.
    auto result = subprocess::runProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", file.string()}, "");
    EXPECT_EQ(result.status, 0) << result.err;
    return json::parse(result.out);
  }

  // Gives the first stream of the kind, or null when there is none, which is how the tests check
  // that a file has no sound.
  static JSONValue stream(const JSONValue& probed, const std::string& kind) {
    for (const JSONValue& s : probed["streams"])
      if (s["codec_type"] == kind) return s;
    return nullptr;
  }
};

TEST(MadeServer, TheMakeRequestsRefusalsReachTheEditorWordForWord) {
  MadeFilm f;
  f.take("Jump.mov", "160x90", 12);
  // Imported in a run of its own, because the cases below need the asset's id while they are being
  // built.
  const JSONValue imported =
      f.run(JSONValue::array({call("korvessan_import", {{"path", (f.folder / "Jump.mov").string()}})}));
  ASSERT_EQ(imported.size(), 1u);
  const std::string id = imported[0]["value"]["asset"]["id"];
  // Each case breaks one rule: 3 ways of at most 2, 60.5 seconds of at most 60, a first frame at
  // 12.002 in a 12 second take, no range, a factor of 5, a fourth note where three exist. The last
  // two differ only in the note, so the unknown note must be refused before the missing key is.
  const JSONValue cases = JSONValue::array({
      f.make({{"kind", "shot"}, {"ask", "A gull."}, {"ways", 3}, {"seconds", 4}}),
      f.make({{"kind", "shot"}, {"ask", "A gull."}, {"seconds", 60.5}}),
      f.make({{"kind", "shot"}, {"ask", "A gull."}, {"seconds", 4}, {"first", {{"assetID", id}, {"at", 12.002}}}}),
      f.make({{"kind", "slowMotion"}}),
      f.make({{"kind", "slowMotion"}, {"factor", 5}, {"from", {{"assetID", id}, {"start", 1}, {"end", 3}}}}),
      f.make({{"kind", "music"}, {"ask", "Strings."}, {"seconds", 30}, {"note", "4"}}),
      f.make({{"kind", "music"}, {"ask", "Strings."}, {"seconds", 30}}),
  });
  const JSONValue answers = f.run(cases);
  ASSERT_EQ(answers.size(), 7u) << answers;
  EXPECT_EQ(answers[0], refusal("invalid_arguments", "ways is 1 to 2."));
  EXPECT_EQ(answers[1], refusal("invalid_arguments", "seconds is the shot's length, up to 60."));
  EXPECT_EQ(answers[2], refusal("invalid_arguments", "first.at is outside Jump.mov."));
  EXPECT_EQ(answers[3],
            refusal("invalid_arguments", "Slow motion needs from: {assetID, start, end}, a range of a take."));
  EXPECT_EQ(answers[4], refusal("invalid_arguments", "factor is 2, 3 or 4."));
  EXPECT_EQ(answers[5], refusal("feedback_not_found", "Note 4 not found."));
  EXPECT_EQ(answers[6], refusal("no_openrouter_key",
                                "OpenRouter isn’t set up. Ask the director to add a key in Settings › Engines."));
  // Nothing was made, so no spending may have been written down.
  EXPECT_FALSE(fs::exists(f.folder / "data" / "Korvessan" / "spend.json"));
}

TEST(MadeServer, SlowMotionAndSharpeningAreMadeHereWithoutAKey) {
  MadeFilm f;
  // Four seconds at 25 frames a second leave room for the range from 1 to 3 used below.
  f.take("Jump.mov", "320x180", 4);
  f.take("Small.mov", "1280x720", 1);
  const JSONValue imported = f.run({call("korvessan_import", {{"path", (f.folder / "Jump.mov").string()}}),
                                    call("korvessan_import", {{"path", (f.folder / "Small.mov").string()}})});
  ASSERT_EQ(imported.size(), 2u);
  const std::string jump = imported[0]["value"]["asset"]["id"], small = imported[1]["value"]["asset"]["id"];
  // The cut is HD whatever the first take was.
  f.store->update(f.store->revision(), "size", "size", "Sized the cut", [](Project& project) {
    // Sharpening is expected to come out at this size, so the cut has to be larger than the 1280
    // by 720 take.
    project.sequences.front().width = 1920;
    project.sequences.front().height = 1080;
  });

  // The marks {{0.id}} and {{2.id}} refer to the ids in the first and third answers, so the order
  // of the four calls must stay. Each job call waits for its make to end, up to 240, and its
  // answer carries the result.
  const JSONValue answers = f.run({
      f.make({{"kind", "slowMotion"}, {"factor", 2}, {"from", {{"assetID", jump}, {"start", 1}, {"end", 3}}}}),
      call("korvessan_job", {{"jobID", "{{0.id}}"}, {"wait", 240}}),
      // Five frames show the size and the sound as well as a second's worth.
      f.make({{"kind", "upscale"}, {"from", {{"assetID", small}, {"start", 0}, {"end", 0.2}}}}),
      call("korvessan_job", {{"jobID", "{{2.id}}"}, {"wait", 240}}),
  });
  ASSERT_EQ(answers.size(), 4u) << answers;
  EXPECT_EQ(answers[0]["value"]["phase"], "Making slow motion on this computer");
  EXPECT_EQ(answers[0]["value"]["kind"], "make");
  EXPECT_EQ(answers[2]["value"]["phase"], "Sharpening on this computer");
  const JSONValue& slow = answers[1]["value"];
  // Asserted, because the result read below is there only for a job that completed.
  ASSERT_EQ(slow["status"], "completed") << slow;
  const JSONValue& sharp = answers[3]["value"];
  ASSERT_EQ(sharp["status"], "completed") << sharp;

  // Slow motion: one local record at no cost, HEVC with twice the frames and no sound.
  const JSONValue record = json::parse(
      f.sql("SELECT payload FROM made WHERE asset_id = '" + slow["result"]["assetID"].get<std::string>() + "';"));
  EXPECT_EQ(record["service"], "local");
  EXPECT_EQ(record["version"], "local/frame-interpolation");
  EXPECT_EQ(record["spend"], 0);
  const std::string file = record["file"];
  // rfind with position 0 matches only at the start, so this checks the prefix and not the whole
  // name.
  EXPECT_EQ(file.rfind("Made/slowMotion-", 0), 0u) << file;
  EXPECT_EQ(file.substr(file.size() - 4), ".mov");
  const JSONValue slowed = f.probe(f.film / file);
  EXPECT_EQ(MadeFilm::stream(slowed, "video")["codec_name"], "hevc");
  // Two seconds of the take are 50 frames, and factor 2 makes them 100. Three either way are
  // allowed for the range's edges. ffprobe writes the count as text, hence stod.
  EXPECT_NEAR(std::stod(MadeFilm::stream(slowed, "video")["nb_read_frames"].get<std::string>()), 100, 3);
  EXPECT_EQ(MadeFilm::stream(slowed, "audio"), nullptr);

  // Sharpening: the cut's size, from the take's, with its sound.
  const JSONValue& made = sharp["result"]["made"][0];
  EXPECT_EQ(made["provenance"]["sharpenedFrom"], "1280 × 720");
  // The file's path is kept relative to the film's folder, so it is joined to it here.
  const JSONValue sharpened = f.probe(f.film / made["file"].get<std::string>());
  EXPECT_EQ(MadeFilm::stream(sharpened, "video")["width"], 1920);
  EXPECT_EQ(MadeFilm::stream(sharpened, "video")["height"], 1080);
  EXPECT_NE(MadeFilm::stream(sharpened, "audio"), nullptr);

  // One record for each of the two jobs, and none for the imported takes.
  EXPECT_EQ(f.sql("SELECT count(*) FROM made;"), "2\n");
  // Work done on this computer costs nothing, so it leaves no ledger either.
  EXPECT_FALSE(fs::exists(f.folder / "data" / "Korvessan" / "spend.json"));
}

}  // namespace
}  // namespace korvessan::testing
