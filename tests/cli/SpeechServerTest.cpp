// Speech through the MCP SDK's own client against `korvessan mcp --project
// <film>`: a sentence spoken by espeak-ng is imported, transcribed by the
// on-device engine in a job, and read back; an imported transcript is stored
// with its word times tightened to the sound, as the sqlite3 shell reads it.

#include "SdkCalls.hpp"

#include "../media/HubStandIn.hpp"
#include "../support/TestFolder.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;

// Each test builds a fresh film in a temporary folder, makes its audio with espeak-ng or ffmpeg,
// sends one ordered batch of calls through sdk::callTools and checks the answers by their place in
// the batch. A placeholder such as {{0.asset.id}} names a field in an earlier answer's value, so
// moving or inserting a call means renumbering both the placeholders and the checks. Environment
// overrides are set before callTools, because the server is reached through it. Transcription runs
// as a job, so the tests wait on korvessan_job before they read a result.
struct SpeechFilm {
  TestFolder folder;
  // Members are built in the order they are declared, so folder has to come before these overrides
  // and film, which take their paths from it. They are destroyed in reverse, which keeps the
  // folder until the overrides are gone.
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  fs::path film = folder / "Speech.korvessan";
  // The constructor body runs after the members are initialised, so the store is created with both
  // overrides in place.
  SpeechFilm() { ProjectStore::create(film, "Speech"); }

  // A fatal assertion leaves just this function, not the test that called it. When a tool fails,
  // the test carries on and its later failures are consequences of the one reported here. A
  // program that can't start or doesn't exit normally has status -1, which fails here too.
  void run(const std::vector<std::string>& argv) {
    auto done = subprocess::runProgram(argv, "");
    ASSERT_EQ(done.status, 0) << argv[0] << ": " << done.err;
  }
};

TEST(SpeechServer, TranscribesASpokenSentenceInAJob) {
  SpeechFilm f;
  fs::path said = f.folder / "said.wav", take = f.folder / "take.wav";
  f.run({"espeak-ng", "-v", "en-us", "-w", said.string(), "the quick brown fox jumps over the lazy dog"});
  // The filter puts 1000 ms of silence in front of the speech on all channels. The first word
  // should therefore start near 1 s, and the check below for a start after 0.8 s shows that word
  // times count from the start of the file, with 0.2 s of slack.
  f.run({"ffmpeg", "-v", "error", "-y", "-i", said.string(), "-af", "adelay=1000:all=1", take.string()});
  // Answers 1 to 3 belong to the English job, 4 and 5 to a French one, and 6 to a request for
  // whisper.
  JSONValue answers = sdk::callTools(
      f.folder.path(), f.film,
      JSONValue::array({call("korvessan_import", {{"path", take.string()}}),
                        call("korvessan_transcribe", {{"assetID", "{{0.asset.id}}"}}),
                        call("korvessan_job", {{"jobID", "{{1.id}}"}, {"wait", 120}}),
                        call("korvessan_transcript", {{"assetID", "{{0.asset.id}}"}}),
                        call("korvessan_transcribe", {{"assetID", "{{0.asset.id}}"}, {"language", "fr-FR"}}),
                        call("korvessan_job", {{"jobID", "{{4.id}}"}, {"wait", 120}}),
                        call("korvessan_transcribe", {{"assetID", "{{0.asset.id}}"}, {"engine", "whisper"}})}));
  ASSERT_EQ(answers.size(), 7u);
  // The transcribe call answers while its job is still going. The finished state comes from the
  // korvessan_job call, which is given a wait of 120.
  EXPECT_EQ(answers[1]["value"]["status"], "running");
  EXPECT_EQ(answers[1]["value"]["phase"], "Preparing local speech model");
  JSONValue job = answers[2]["value"];
  ASSERT_EQ(job["status"], "completed") << job.dump();
  // The job keeps the phase it started with while its progress moves, each
  // move a save of the job, as the sqlite3 shell reads the film's events.
  auto phases = subprocess::runProgram({"sqlite3", (f.film / "project.sqlite").string(),
                                        "SELECT summary FROM events WHERE kind = 'job.updated' ORDER BY id"},
                                       "");
  ASSERT_EQ(phases.status, 0) << phases.err;
  std::vector<std::string> saves;
  std::istringstream lines(phases.out);
  for (std::string line; std::getline(lines, line);) saves.push_back(line);
  // With no rows the loop below would pass without checking anything, so a minimum number of saves
  // is required first.
  ASSERT_GE(saves.size(), 4u) << phases.out;
  for (size_t i = 0; i < saves.size(); ++i) {
    // The query doesn't filter by job, so the French job's saves are here as well. That job ends
    // as failed, which is why both closing summaries are let through.
    if (saves[i] != "Completed" && saves[i] != "Failed") {
      EXPECT_EQ(saves[i], "Preparing local speech model") << "save " << i;
    }
  }
  // The engine's name, whichever recogniser heard it.
  EXPECT_EQ(job["result"]["provider"], "apple-speech-analyzer");
  JSONValue words = answers[3]["value"]["words"];
  // The sentence has nine words, but a recogniser may mishear or join some, so the test asks for
  // four and doesn't compare their text.
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(job["result"]["wordCount"], words.size());
  EXPECT_GT(words[0]["start"].get<double>(), 0.8);
  // Durations are stored as a whole number of ticks and a timescale: 1500000 at 600000 would be
  // 2.5 s. Both are read as double so the division keeps its fraction.
  double duration = answers[0]["value"]["asset"]["duration"]["value"].get<double>() /
                    answers[0]["value"]["asset"]["duration"]["timescale"].get<double>();
  // Words must have a length above zero, end within 5 ms of the file's end at the latest, and
  // follow one another without overlap. One word may start exactly where the last one ended.
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_LT(words[i]["start"].get<double>(), words[i]["end"].get<double>());
    EXPECT_LE(words[i]["end"].get<double>(), duration + 0.005);
    if (i > 0) {
      EXPECT_LE(words[i - 1]["end"].get<double>(), words[i]["start"].get<double>());
    }
  }
  // An unsupported language is accepted as a job and fails there, so the error is read from the
  // job. The whisper request below is refused by the call itself.
  EXPECT_EQ(answers[5]["value"]["status"], "failed");
  EXPECT_EQ(answers[5]["value"]["errorCode"], "transcription_unavailable");
  EXPECT_EQ(answers[5]["value"]["error"],
            "Local transcription is unavailable for fr-FR on this computer. A timed transcript can also be imported.");
  // This expects a computer where mlx_whisper isn't set up.
  EXPECT_EQ(answers[6], sdk::refusal("whisper_unavailable",
                                     "Whisper isn't set up on this computer: it needs mlx_whisper (`sudo apt install "
                                     "python3-venv && python3 -m venv ~/.local/share/mlx-whisper && "
                                     "~/.local/share/mlx-whisper/bin/pip install 'mlx[cpu]' numba scipy tiktoken tqdm "
                                     "more-itertools huggingface_hub && ~/.local/share/mlx-whisper/bin/pip install "
                                     "--no-deps mlx-whisper && mkdir -p ~/.local/bin && ln -sf "
                                     "~/.local/share/mlx-whisper/bin/mlx_whisper ~/.local/bin/`) and ffmpeg."));
}

// The hub refusing the on-device engine's model: the take is heard all the
// same, and the job's result says why not by that model.
TEST(SpeechServer, AJobSaysTheHubRefusedTheSpeechModel) {
  HubStandIn hub({});
  SpeechFilm f;
  ScopedEnv cache("HF_HUB_CACHE", (f.folder / "hub").string());
  ScopedEnv ours("XDG_CACHE_HOME", (f.folder / "cache").string());
  ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
  fs::path take = f.folder / "said.wav";
  f.run({"espeak-ng", "-v", "en-us", "-w", take.string(), "the quick brown fox jumps over the lazy dog"});
  JSONValue answers = sdk::callTools(
      f.folder.path(), f.film,
      JSONValue::array({call("korvessan_import", {{"path", take.string()}}),
                        call("korvessan_transcribe", {{"assetID", "{{0.asset.id}}"}, {"engine", "apple"}}),
                        call("korvessan_job", {{"jobID", "{{1.id}}"}, {"wait", 120}})}));
  ASSERT_EQ(answers.size(), 3u);
  JSONValue job = answers[2]["value"];
  ASSERT_EQ(job["status"], "completed") << job.dump();
  EXPECT_EQ(job["result"]["note"],
            "The speech model facebook/wav2vec2-base-960h isn\u2019t available from the model hub, so pocketsphinx "
            "transcribes English until it is.");
}

// A speech model whose file arrives unlike the hub's copy twice, as other
// bytes or past the size the hub announced: the take is heard by
// pocketsphinx all the same, and the job's result and the log say why, in
// the download's own words.
TEST(SpeechServer, AJobSaysWhyTheSpeechModelDidntArrive) {
  const struct {
    const char* name;
    int spoiled, grown;
  } cases[] = {{"other bytes twice", 2, 0}, {"past its size twice", 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The files are tiny placeholders, not a working model. Both bad replies fall on config.json,
    // which is the file the expected message names.
    HubStandIn hub({{"facebook/wav2vec2-base-960h",
                     {{"config.json", "{}"}, {"vocab.json", "{}"}, {"model.safetensors", std::string(100'000, 'w')}}}});
    hub.spoiled = c.spoiled;
    hub.grown = c.grown;
    hub.growth = 10'000'000;
    SpeechFilm f;
    ScopedEnv cache("HF_HUB_CACHE", (f.folder / "hub").string());
    ScopedEnv ours("XDG_CACHE_HOME", (f.folder / "cache").string());
    ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
    // A log folder per case means the text read below can't come from the case before.
    ScopedEnv logs("KORVESSAN_LOG_DIR", (f.folder / "log").string());
    fs::path take = f.folder / "said.wav";
    f.run({"espeak-ng", "-v", "en-us", "-w", take.string(), "the quick brown fox jumps over the lazy dog"});
    JSONValue answers = sdk::callTools(
        f.folder.path(), f.film,
        JSONValue::array({call("korvessan_import", {{"path", take.string()}}),
                          call("korvessan_transcribe", {{"assetID", "{{0.asset.id}}"}, {"engine", "apple"}}),
                          call("korvessan_job", {{"jobID", "{{1.id}}"}, {"wait", 120}})}));
    ASSERT_EQ(answers.size(), 3u);
    JSONValue job = answers[2]["value"];
    ASSERT_EQ(job["status"], "completed") << job.dump();
    EXPECT_GT(job["result"]["wordCount"].get<int>(), 0);
    const std::string why =
        "The speech model facebook/wav2vec2-base-960h couldn\u2019t be fetched, so pocketsphinx heard this take. The "
        "download stopped. config.json of facebook/wav2vec2-base-960h arrived twice unlike the hub's copy, so none of "
        "it was kept.";
    EXPECT_EQ(job["result"]["note"], why);
    std::ifstream log(f.folder / "log" / "Korvessan.log");
    std::stringstream text;
    text << log.rdbuf();
    // Matching from the level to the line break shows that the log carries the same sentence as
    // the job's note, with nothing added after it.
    EXPECT_NE(text.str().find(" WARNING [speech] " + why + "\n"), std::string::npos) << text.str();
    // Both counters must have run down to zero: a download that gave up after one bad reply would
    // leave 1.
    EXPECT_EQ(hub.spoiled, 0);
    EXPECT_EQ(hub.grown, 0);
  }
}

TEST(SpeechServer, ImportedTranscriptsAreTightenedToTheSound) {
  SpeechFilm f;
  fs::path take = f.folder / "burst.wav";
  // A 440 Hz tone sounds from 0 to 0.5 s and from 1.1 to 1.3 s, over a hum of amplitude 0.0001
  // that fills the rest of the 2 s. The commas are escaped because ffmpeg would otherwise read
  // them as separators between filters. Float samples keep the faint hum exact, where 16-bit ones
  // would give it about three steps.
  f.run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "aevalsrc=if(lt(t\\,0.5)+between(t\\,1.1\\,1.3)\\,0.5*sin(2*PI*440*t)\\,0.0001*sin(2*PI*50*t)):s=48000:d=2",
         "-c:a", "pcm_f32le", take.string()});
  // The word is given as 600000/600000 = 1 s with a length of 300000/600000 = 0.5 s, so 1.0 to 1.5
  // s, loosely around the second tone.
  JSONValue transcript{{"assetID", "{{0.asset.id}}"},
                       {"audioTrackID", 1},
                       {"language", "en-US"},
                       {"provider", "import"},
                       {"words", JSONValue::array({{{"id", "w1"},
                                                    {"text", "hello"},
                                                    {"range",
                                                     {{"start", {{"value", 600000}, {"timescale", 600000}}},
                                                      {"duration", {{"value", 300000}, {"timescale", 600000}}}}}}})}};
  JSONValue answers =
      sdk::callTools(f.folder.path(), f.film,
                     JSONValue::array({call("korvessan_import", {{"path", take.string()}}),
                                       call("korvessan_import_transcript", {{"transcript", transcript}}),
                                       call("korvessan_transcript", {{"assetID", "{{0.asset.id}}"}})}));
  ASSERT_EQ(answers.size(), 3u);
  ASSERT_FALSE(answers[1]["isError"]) << answers[1].dump();
  JSONValue word = answers[2]["value"]["words"][0];
  // The 1.1 to 1.3 s tone comes back with 0.03 s kept before it and 0.06 s after it, in place of
  // the imported 1.0 to 1.5 s.
  EXPECT_EQ(word["start"], 1.07);
  EXPECT_EQ(word["end"], 1.36);
  // The cast lets json_extract read the payload as JSON text. A single line of output also shows
  // that one transcript row was stored.
  auto edges = subprocess::runProgram({"sqlite3", (f.film / "project.sqlite").string(),
                                       "SELECT json_extract(CAST(payload AS TEXT), '$.edges') FROM transcripts"},
                                      "");
  EXPECT_EQ(edges.out, "1\n") << edges.err;
}

}  // namespace
}  // namespace korvessan::testing
