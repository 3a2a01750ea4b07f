#include "media/speech/WhisperTranscriber.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/footage/HubCache.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundFixtures.hpp"
#include "media/speech/SpokenTake.hpp"
#include "support/TestFolder.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

std::string readTranscriptFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits at newlines; a final newline adds no empty entry, so arguments recorded with printf
// '%s\n' come back one per entry. An argument that itself contains newlines would be spread over
// several entries, which is why the script is compared as a prefix before the rest is split.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

void writeProgram(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, closed at the end of this statement. That flushes the text and
  // leaves the file with no writer, since Linux refuses to execute a file still open for writing.
  std::ofstream(file) << text;
  ::chmod(file.c_str(), 0755);
}

// Gives back a default error, whose code is empty, when `f` finishes without throwing, so an empty
// code stands for success. Exceptions of other types pass through; on the threads below that would
// end the test program.
KorvessanError transcriberErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  return {};
}

// The first word ends at 0.6, after the second starts at 0.5, so a reader must cut it to 0.5. The
// second segment has no words and must be passed over. The text goes inside single quotes in a
// shell script, so it can't contain one.
const char* wordsJSON =
    R"({"segments":[{"words":[{"word":" hello","start":0.2,"end":0.6},{"word":"world","start":0.5,"end":0.9}]},{}]})";

// A home folder with a fake mlx_whisper in ~/.local/bin that records its
// arguments and environment and writes words.json. With `viaInterpreter`
// its first line names a fake Python that does the same for the script form.
struct FakeWhisper {
  TestFolder folder;
  fs::path home = folder / "home";
  fs::path record = folder / "args.txt";
  fs::path env = folder / "env.txt";
  // Declared after `folder`, so they are destroyed before it is. Being optional lets the
  // constructor fill them once the paths exist, and lets a test put another value in place, as the
  // sound tests do with `hubEnv`.
  std::optional<ScopedEnv> homeEnv, pathEnv, hubEnv, keyEnv, endpointEnv, certEnv, certDirEnv;

  // `body` runs after the arguments and environment are recorded and before words.json is written.
  // A body that exits or execs therefore replaces the usual result while the record stays
  // readable.
  explicit FakeWhisper(bool viaInterpreter, const std::string& body = "") {
    std::string words = std::string("printf '%s' '") + wordsJSON + "'";
    if (viaInterpreter) {
      fs::path python = folder / "bin" / "fakepython";
      // The interpreter is called as -I, -c, the script, the audio, the model, the language and
      // the words file, which makes the output path the seventh argument. A change to that order
      // in the transcriber has to be matched here.
      writeProgram(python, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record.string() + "\nenv > " + env.string() + "\n" +
                               body + words + " > \"$7\"\n");
      // The first line names the fake interpreter by its full path, which is what leads the
      // transcriber to the script form. The Python line below it is not meant to run, since the
      // script is handed over with -c instead.
      writeProgram(home / ".local/bin/mlx_whisper", "#!" + python.string() + "\nprint('never run')\n");
    } else {
      // Going through env names no interpreter path, so the transcriber runs the program itself.
      // Its fifteenth argument is the value after --output-dir, args[14] when counted from zero,
      // and the file name there matches --output-name words.
      writeProgram(home / ".local/bin/mlx_whisper", "#!/usr/bin/env sh\nprintf '%s\\n' \"$@\" > " + record.string() +
                                                        "\nenv > " + env.string() + "\n" + body + words +
                                                        " > \"${15}/words.json\"\n");
    }
    homeEnv.emplace("HOME", home.string());
    // The fake program's folder is left out of PATH, so finding it depends on the transcriber
    // looking in ~/.local/bin under HOME.
    pathEnv.emplace("PATH", "/usr/bin:/bin");
    // A hub folder that starts out empty: a model counts as not downloaded unless the test puts a
    // snapshot there, whatever the computer running the tests has in its own cache.
    hubEnv.emplace("HF_HUB_CACHE", (folder / "hub").string());
    keyEnv.emplace("KORVESSAN_OPENROUTER_KEY", "secret-key");
    endpointEnv.emplace("HF_ENDPOINT", "https://hub.example");
    certEnv.emplace("CURL_CA_BUNDLE", "/etc/certs/cache.pem");
    certDirEnv.emplace("SSL_CERT_DIR", "/etc/certs");
  }
};

TEST(WhisperTranscriber, RunsTheProgramItselfWithItsFlags) {
  FakeWhisper fake(false);
  // The model download goes through the director's proxies; the keys we hold stay ours.
  ScopedEnv proxy("HTTPS_PROXY", "http://proxy.example:3128"), plain("HTTP_PROXY", "http://proxy.example:3128"),
      direct("NO_PROXY", "localhost,127.0.0.1"), other("KORVESSAN_TEST_SETTING", "kept"),
      agentKey("ANTHROPIC_API_KEY", "agent-secret");
  MediaAsset take = testing::soundTake(fake.folder / "take.wav", "sine=d=1:r=48000");
  fs::path cache = fake.folder / "Audio";
  SourceTranscript t =
      WhisperTranscriber::transcribe(take, take.audio[0].id, "en-US", "mlx-community/whisper-large-v3-turbo", cache);
  std::vector<std::string> args = lines(readTranscriptFile(fake.record));
  // An ASSERT, since the iterator ranges and indexes below would run past the end of a shorter
  // list.
  ASSERT_EQ(args.size(), 19u);
  fs::path audio = cache / AudioProcessor::cacheName(take, take.audio[0].id);
  EXPECT_EQ(args[0], audio.string());
  EXPECT_THAT(
      std::vector<std::string>(args.begin() + 1, args.begin() + 14),
      ::testing::ElementsAre("--model", "mlx-community/whisper-large-v3-turbo", "--language", "en", "--word-timestamps",
                             "True", "--condition-on-previous-text", "False", "--hallucination-silence-threshold", "2",
                             "--output-format", "json", "--output-dir"));
  // The output folder has a name of its own for the run, so just its beginning can be compared.
  EXPECT_THAT(args[14], ::testing::StartsWith((cache / "Whisper" / "whisper-").string()));
  EXPECT_THAT(std::vector<std::string>(args.begin() + 15, args.end()),
              ::testing::ElementsAre("--output-name", "words", "--verbose", "False"));
  // The run's own folder is gone while its parent stays. The parent has to exist for this check,
  // as is_empty throws on a missing path.
  EXPECT_TRUE(fs::is_empty(cache / "Whisper"));

  std::string env = readTranscriptFile(fake.env);
  EXPECT_THAT(env, ::testing::Not(::testing::HasSubstr("KORVESSAN_OPENROUTER_KEY")));
  EXPECT_THAT(env, ::testing::Not(::testing::HasSubstr("agent-secret")));
  for (const char* passed : {"HTTPS_PROXY=http://proxy.example:3128\n", "HTTP_PROXY=http://proxy.example:3128\n",
                             "NO_PROXY=localhost,127.0.0.1\n", "KORVESSAN_TEST_SETTING=kept\n"})
    EXPECT_THAT(env, ::testing::HasSubstr(passed));
  EXPECT_THAT(env, ::testing::HasSubstr("HF_HUB_DISABLE_PROGRESS_BARS=1\n"));
  // A model fetched through a package cache needs the hub's settings and its certificates.
  for (const char* passed :
       {"HF_ENDPOINT=https://hub.example\n", "CURL_CA_BUNDLE=/etc/certs/cache.pem\n", "SSL_CERT_DIR=/etc/certs\n"})
    EXPECT_THAT(env, ::testing::HasSubstr(passed));
  // The newline in front ties the match to the start of a variable's name, so one that merely ends
  // in PATH can't satisfy it. FFmpeg's folder must come first for Whisper to start the same FFmpeg
  // as we do.
  EXPECT_THAT(env, ::testing::HasSubstr("\nPATH=" + WhisperTranscriber::ffmpeg()->parent_path().string() + ":"));
  // The fake hub holds no snapshot of this model, so the run must be allowed to download it. The
  // next test has a whole snapshot and expects the opposite.
  EXPECT_THAT(env, ::testing::Not(::testing::HasSubstr("HF_HUB_OFFLINE")));

  EXPECT_EQ(t.provider, "mlx-whisper:whisper-large-v3-turbo");
  // The transcript keeps the language as asked for, though the program was given just "en".
  EXPECT_EQ(t.language, "en-US");
  ASSERT_EQ(t.words.size(), 2u);
  EXPECT_EQ(t.words[0].text, "hello");
  EXPECT_NEAR(t.words[0].range.end().seconds(), 0.5, 1e-9);
  EXPECT_THAT(t.words[0].id, ::testing::StartsWith("word-"));
}

TEST(WhisperTranscriber, RunsTheScriptThroughTheProgramsInterpreter) {
  // The script tells each window heard on standard error; those lines move
  // the progress and are no part of what a failure would say.
  FakeWhisper fake(true, "echo 'korvessan-progress 0.25' >&2\necho loading >&2\necho 'korvessan-progress 1.0' >&2\n");
  // The hub cache's layout for org/tiny: the slash becomes two hyphens after "models--". With both
  // a config and weights in the snapshot the model counts as downloaded, which is what sets
  // HF_HUB_OFFLINE below.
  const fs::path snapshot = fake.folder / "hub/models--org--tiny/snapshots/abc";
  fs::create_directories(snapshot);
  std::ofstream(snapshot / "config.json") << "{}";
  std::ofstream(snapshot / "weights.npz") << "w";
  MediaAsset take = testing::soundTake(fake.folder / "take.wav", "sine=d=1:r=48000");
  fs::path cache = fake.folder / "Audio";
  std::vector<double> shares;
  WhisperTranscriber::transcribe(take, take.audio[0].id, "pt_BR", "org/tiny", cache, {},
                                 [&](double share) { shares.push_back(share); });
  // Two progress lines give two shares, and the "loading" line between them gives none. Both
  // numbers are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(shares, (std::vector<double>{0.25, 1.0}));
  std::string recorded = readTranscriptFile(fake.record);
  std::string script(WhisperTranscriber::script);
  // The script spans many lines, so it is checked whole, together with the two flags before it.
  // Only what follows is split, leaving one line for each of the four remaining arguments.
  std::string expectedStart = "-I\n-c\n" + script + "\n";
  ASSERT_EQ(recorded.substr(0, expectedStart.size()), expectedStart);
  std::vector<std::string> rest = lines(recorded.substr(expectedStart.size()));
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(rest[0], (cache / AudioProcessor::cacheName(take, take.audio[0].id)).string());
  EXPECT_EQ(rest[1], "org/tiny");
  EXPECT_EQ(rest[2], "pt");
  EXPECT_THAT(rest[3], ::testing::EndsWith("/words.json"));
  EXPECT_THAT(readTranscriptFile(fake.env), ::testing::HasSubstr("HF_HUB_OFFLINE=1\n"));
}

TEST(WhisperTranscriber, FailuresAndCancellation) {
  {
    // The failure should quote the last line with something on it: "boom", neither the earlier
    // "loading" nor the blank lines printed after it.
    FakeWhisper fake(false, "echo loading >&2\necho boom >&2\nprintf '\\n  \\n' >&2\nexit 1\n");
    MediaAsset take = testing::soundTake(fake.folder / "take.wav", "sine=d=1:r=48000");
    KorvessanError e = transcriberErrorOf(
        [&] { WhisperTranscriber::transcribe(take, take.audio[0].id, "en", "m", fake.folder.path()); });
    EXPECT_EQ(e.code(), "whisper_failed");
    EXPECT_EQ(e.message(), "Whisper stopped before finishing. boom");
  }
  {
    // A Whisper that has started a program of its own (as it does FFmpeg to
    // read the sound): the cancel ends that one too.
    FakeWhisper fake(false,
                     "sleep 60 &\necho $! > \"$(dirname \"$0\")/helper\"\n"
                     "echo started > \"$(dirname \"$0\")/started\"\nexec sleep 60\n");
    MediaAsset take = testing::soundTake(fake.folder / "take.wav", "sine=d=1:r=48000");
    std::stop_source stop;
    KorvessanError e;
    std::thread run([&] {
      e = transcriberErrorOf([&] {
        WhisperTranscriber::transcribe(take, take.audio[0].id, "en", "m", fake.folder.path(), stop.get_token());
      });
    });
    while (!fs::exists(fake.home / ".local/bin/started")) std::this_thread::yield();
    // The fake writes the helper's process id before it creates "started", so once the wait above
    // ends, the id is on disk for the check below.
    stop.request_stop();
    run.join();
    // Read after the join, which is what makes the other thread's write to `e` visible here.
    EXPECT_EQ(e.code(), "cancelled");
    EXPECT_TRUE(fs::is_empty(fake.folder / "Whisper"));
    int helper = 0;
    std::ifstream(fake.home / ".local/bin/helper") >> helper;
    ASSERT_GT(helper, 0);
    // Gone, or only waiting for the system to reap it.
    std::string state;
    std::getline(std::ifstream("/proc/" + std::to_string(helper) + "/stat"), state);
    // The line reads like "1234 (sleep) Z 1 ...", with the state letter two places after the
    // closing bracket. The name in brackets may hold brackets or spaces itself, so the search
    // starts from the end. An empty line means the process is gone altogether.
    const auto close = state.rfind(')');
    EXPECT_TRUE(state.empty() || (close != std::string::npos && state.substr(close + 2, 1) == "Z"))
        << "Whisper's own program outlived the cancel: " << state;
  }
  {
    TestFolder folder;
    ScopedEnv home("HOME", (folder / "home").string());
    ScopedEnv path("PATH", "/nowhere");
    // An asset with no file and no audio track: reading the sound before looking for the program
    // would give some other error than the one expected.
    MediaAsset gone;
    gone.path = (folder / "missing.wav").string();
    // A missing program answers first, whatever model was asked for.
    for (const char* model : {"m", "", "-rf", "../models/tiny"}) {
      SCOPED_TRACE(model);
      KorvessanError e =
          transcriberErrorOf([&] { WhisperTranscriber::transcribe(gone, 1, "en", model, folder / "Audio"); });
      EXPECT_EQ(e.code(), "whisper_unavailable");
      EXPECT_EQ(e.message(), "mlx_whisper isn't installed. Install it with `" + WhisperTranscriber::installCommand() +
                                 "`, or choose the on-device engine in Settings \u203a Engines.");
      EXPECT_FALSE(fs::exists(folder / "Audio"));
    }
    JSONValue a = WhisperTranscriber::availability("m");
    EXPECT_EQ(a["available"], false);
    EXPECT_TRUE(a["executable"].is_null());
    EXPECT_EQ(a.size(), 6u);
  }
}

// A model is a hub name or a model folder; anything else is refused before
// anything runs, with a sentence of ours in place of Python's last line.
TEST(WhisperTranscriber, RefusesWhatIsntAModel) {
  FakeWhisper fake(false);
  MediaAsset take = testing::soundTake(fake.folder / "take.wav", "sine=d=1:r=48000");
  const fs::path modelFolder = fake.folder / "models/tiny";
  fs::create_directories(modelFolder);
  std::ofstream(modelFolder / "config.json") << "{}";
  std::ofstream(modelFolder / "weights.npz") << "weights";
  // A folder without a model in it: its config alone, or nothing of a model at all.
  const fs::path configOnly = fake.folder / "models/config-only";
  fs::create_directories(configOnly);
  std::ofstream(configOnly / "config.json") << "{}";
  std::ofstream(fake.folder / "config.json") << "{}";
  struct Case {
    std::string model;
    std::string message;  // empty: taken
  };
  const std::string advice = "Give a model's name on the model hub, such as mlx-community/whisper-tiny, or its folder.";
  // The wording follows the shape of the name. An absolute path is said not to be a model folder,
  // and a relative one or a malformed hub name is quoted as not being a Whisper model. A bare name
  // without an owner is taken.
  for (const Case& c : std::vector<Case>{
           {"", "No Whisper model was given. " + advice},
           {"..", "\u201c..\u201d isn't a Whisper model. " + advice},
           {"../models/tiny", "\u201c../models/tiny\u201d isn't a Whisper model. " + advice},
           {"org/name/extra", "\u201corg/name/extra\u201d isn't a Whisper model. " + advice},
           {"-rf", "\u201c-rf\u201d isn't a Whisper model. " + advice},
           {(fake.folder / "config.json").string(),
            (fake.folder / "config.json").string() + " isn't a model folder. " + advice},
           {"/etc/nowhere", "/etc/nowhere isn't a model folder. " + advice},
           {"/etc", "/etc isn't a model folder. " + advice},
           {"/proc/self", "/proc/self isn't a model folder. " + advice},
           {configOnly.string(), configOnly.string() + " isn't a model folder. " + advice},
           {"mlx-community/whisper-tiny", ""},
           {"whisper-tiny", ""},
           {modelFolder.string(), ""},
       }) {
    SCOPED_TRACE(c.model);
    // The record of the case before is removed, so that its presence afterwards tells whether this
    // case started the program.
    fs::remove(fake.record);
    KorvessanError e = transcriberErrorOf(
        [&] { WhisperTranscriber::transcribe(take, take.audio[0].id, "en", c.model, fake.folder / "Audio"); });
    if (c.message.empty()) {
      EXPECT_EQ(e.code(), "");
      EXPECT_TRUE(fs::exists(fake.record));
    } else {
      EXPECT_EQ(e.code(), "whisper_model_invalid");
      EXPECT_EQ(e.message(), c.message);
      EXPECT_FALSE(fs::exists(fake.record));
    }
  }
}

// How Whisper ended is said in its failure: the hub's refusal of the model,
// a signal, and our own ending, which is no failure of the take's.
TEST(WhisperTranscriber, SaysHowItEnded) {
  {
    // The last line of this output is general advice about the connection, which the usual
    // last-line rule would quote. The expected message instead names the model and where to choose
    // another, so the refusal has to be recognised in the output as a whole.
    FakeWhisper fake(
        false,
        "printf 'huggingface_hub.errors.LocalEntryNotFoundError: Got: HfHubHTTPError: 403 Forbidden: "
        "None.\\nAn error happened. Please check your internet connection and try again.\\n' >&2\nexit 1\n");
    MediaAsset take = testing::soundTake(fake.folder / "take.wav", "sine=d=1:r=48000");
    KorvessanError e = transcriberErrorOf([&] {
      WhisperTranscriber::transcribe(take, take.audio[0].id, "en", "mlx-community/whisper-large-v3-turbo",
                                     fake.folder.path());
    });
    EXPECT_EQ(e.code(), "whisper_failed");
    EXPECT_EQ(
        e.message(),
        "Whisper stopped before finishing. mlx-community/whisper-large-v3-turbo isn\u2019t available from the model "
        "hub. Choose another Whisper version in Settings \u203a Engines.");
  }
  {
    // The shell kills itself, leaving a signal in place of an exit code and nothing on standard
    // error to quote.
    FakeWhisper fake(false, "kill -KILL $$\n");
    MediaAsset take = testing::soundTake(fake.folder / "take.wav", "sine=d=1:r=48000");
    KorvessanError e = transcriberErrorOf(
        [&] { WhisperTranscriber::transcribe(take, take.audio[0].id, "en", "m", fake.folder.path()); });
    EXPECT_EQ(e.code(), "whisper_failed");
    EXPECT_EQ(e.message(), "Whisper stopped before finishing. It was ended by signal 9 (Killed).");
  }
  {
    FakeWhisper fake(false, "echo started > \"$(dirname \"$0\")/started\"\nexec sleep 60\n");
    MediaAsset take = testing::soundTake(fake.folder / "take.wav", "sine=d=1:r=48000");
    KorvessanError e;
    std::thread run([&] {
      e = transcriberErrorOf(
          [&] { WhisperTranscriber::transcribe(take, take.audio[0].id, "en", "m", fake.folder.path()); });
    });
    while (!fs::exists(fake.home / ".local/bin/started")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Ends the child without any stop token being used, so the transcriber has to tell this apart
    // from both a user's cancel ("cancelled") and a crash ("whisper_failed").
    ChildProcesses::stopAll(ChildProcesses::firmly);
    run.join();
    EXPECT_EQ(e.code(), "program_ending");
    EXPECT_TRUE(fs::is_empty(fake.folder / "Whisper"));
  }
}

TEST(WhisperTranscriber, AModelIsDownloadedOnlyWhenWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // in the snapshot; a "blobs/" name goes beside it
    bool downloaded;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"an empty snapshot", {"."}, false},
      {"config without weights", {"config.json"}, false},
      {"weights without config", {"weights.npz"}, false},
      {"npz weights", {"config.json", "weights.npz"}, true},
      {"safetensors weights", {"config.json", "weights.safetensors"}, true},
      {"a blob still coming", {"config.json", "weights.safetensors", "blobs/1a2b.incomplete"}, false},
      {"a finished blob", {"config.json", "weights.safetensors", "blobs/1a2b"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    ScopedEnv hub("HF_HUB_CACHE", folder.path().string());
    const fs::path repo = folder / "models--org--tiny";
    for (const std::string& file : c.files) {
      // Blobs lie beside the snapshots folder, the rest inside one snapshot. For "." the parent
      // path is the snapshot folder itself, so it is created and then left empty; with no files
      // listed, not even the repository folder exists.
      const fs::path target = file.starts_with("blobs/") ? repo / file : repo / "snapshots/abc" / file;
      fs::create_directories(target.parent_path());
      if (file != ".") std::ofstream(target) << "x";
    }
    EXPECT_EQ(WhisperTranscriber::isDownloaded("org/tiny"), c.downloaded);
  }
}

TEST(WhisperTranscriber, ReadsItsWordsFile) {
  MediaTime duration = MediaTime::fromSeconds(3);
  // Of six words three remain. The blank one is dropped, and so is "past", which starts at the 3 s
  // end of the take. "neg" is cut to begin at 0 and "late" to end at 3. "late" is written first
  // but comes out last, as the result is in order of time.
  auto w = WhisperTranscriber::words(
      R"({"segments":[{"words":[{"word":"  ","start":0,"end":1},{"word":"late","start":2.5,"end":9},
      {"word":"neg","start":-1,"end":0.4},{"word":"same","start":1,"end":1.5},{"word":"also","start":1,"end":1.2},
      {"word":"past","start":3,"end":4}]},{"other":1}]})",
      duration);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].text, "neg");
  EXPECT_EQ(w[0].range.start, MediaTime::zero);
  EXPECT_EQ(w[1].text, "also");  // "same" shares its start and is cut to nothing
  EXPECT_EQ(w[2].text, "late");
  EXPECT_EQ(w[2].range.end(), duration);
  // A segment without words is passed over, but a file without any segments is an error, not an
  // empty transcript.
  EXPECT_THROW(WhisperTranscriber::words(R"({"text":"x"})", duration), KorvessanError);
  // Every white space of the text is trimmed, not only the ASCII set (the
  // tab is written as JSON escapes it).
  const std::pair<const char*, const char*> blanks[] = {
      {"\u00a0word\u00a0", "word"},
      {"\u3000word\u2028", "word"},
      {"\u2029\u0085word\\t", "word"},
      {"\u00a0\u3000", ""},
  };
  for (const auto& [raw, text] : blanks) {
    SCOPED_TRACE(text);
    // The raw text goes into the JSON unescaped, so a case must already be valid inside a JSON
    // string; a bare tab would make the parser refuse it.
    const std::string json = R"({"segments":[{"words":[{"word":")" + std::string(raw) + R"(","start":0,"end":1}]}]})";
    const auto got = WhisperTranscriber::words(json, duration);
    if (*text == 0) {
      EXPECT_TRUE(got.empty());
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].text, text);
    }
  }

  // An empty language falls back to English. Otherwise the code is the first part that isn't
  // empty, split at a hyphen or underscore, so "-fr" gives "fr".
  EXPECT_EQ(WhisperTranscriber::languageCode(""), "en");
  EXPECT_EQ(WhisperTranscriber::languageCode("pt_BR"), "pt");
  EXPECT_EQ(WhisperTranscriber::languageCode("-fr"), "fr");
  // The last part of the name that isn't empty is used, so a trailing slash doesn't leave the
  // provider without a model.
  EXPECT_EQ(WhisperTranscriber::provider("org/name/"), "mlx-whisper:name");
  EXPECT_EQ(WhisperTranscriber::provider("tiny"), "mlx-whisper:tiny");
}

// Decoding again hotter, Whisper can write a sentence no one said that its
// own measures believe ("My name is" over a crowd's applause, sure of every
// word). The sound tells: over applause such words are dropped; over a
// voice, words at the same times stay.
TEST(WhisperTranscriber, AGuessItsOwnMeasuresBelieveIsDroppedWhereNoOneSpeaks) {
  // Three words one after another from `at`: for 1.0 they run 1.0 to 1.3, 1.3 to 1.6 and 1.6 to
  // 1.8. The measures are the same wherever they are placed, so a different outcome can come only
  // from the sound beneath them.
  const auto guess = [](double at) {
    return fmt::format(R"({{"segments":[{{"avg_logprob":-0.31,"compression_ratio":0.8,"words":[)"
                       R"({{"word":" My","start":{:.2f},"end":{:.2f},"probability":0.92}},)"
                       R"({{"word":" name","start":{:.2f},"end":{:.2f},"probability":0.88}},)"
                       R"({{"word":" is","start":{:.2f},"end":{:.2f},"probability":0.9}}]}}]}})",
                       at, at + 0.3, at + 0.3, at + 0.6, at + 0.6, at + 0.8);
  };
  TestFolder made;
  for (const char* f : {"spoken", "applause"}) fs::create_directories(made / f);
  // The sound model where this computer keeps it, before the stand-in's home.
  ScopedEnv heard("KORVESSAN_SOUND_MODEL", std::nullopt);
  // Must be read before a FakeWhisper exists, because that changes both HOME and HF_HUB_CACHE and
  // the root would then lie in its empty folder.
  const std::string hub = HubCache::root().string();
  const testing::SpokenTake spoken = testing::spokenTake(made / "spoken");
  const MediaAsset applause =
      MediaInspector::inspect(testing::soundWithoutAVoice("applause", made / "applause"), std::nullopt);
  const struct {
    const char* what;
    const MediaAsset& take;
    double at;
    size_t kept;
  } cases[] = {{"applause", applause, 1.0, 0}, {"a voice", spoken.asset, spoken.words[0].start, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path words = made / (std::string(c.what) + ".json");
    std::ofstream(words) << guess(c.at);
    // Exits before the fake's usual words are written, so this result stands. The path is quoted
    // for the shell because the file is named after the case and may contain spaces.
    FakeWhisper fake(false, "cat '" + words.string() + "' > \"${15}/words.json\"; exit 0\n");
    // Puts the real hub back after the fake's constructor replaced it, so the sound model can be
    // found when the words are checked.
    fake.hubEnv.emplace("HF_HUB_CACHE", hub);
    // Stays 0 when transcribe throws, so "no_speech" counts as no words kept. Over the voice the
    // same error would fail the comparison with 3.
    size_t kept = 0;
    try {
      kept = WhisperTranscriber::transcribe(c.take, c.take.audio[0].id, "en", "mlx-community/whisper-tiny",
                                            fake.folder / "Audio")
                 .words.size();
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "no_speech") << e.message();
    }
    EXPECT_EQ(kept, c.kept);
  }
}

// A voice well under a tune is heard as the tune in every second. Whisper's
// no-speech probability, its window's before any word is drawn, still tells
// it from the tune alone; over the tune alone, or over applause, the words
// it writes are dropped however sure it is of them. The measures are those
// Whisper tiny gave on these takes.
TEST(WhisperTranscriber, AVoiceUnderATuneKeepsItsWordsWhereTheTuneAloneGivesNone) {
  struct Said {
    std::string text;
    double start, end, probability;
  };
  const auto segment = [](double noSpeech, double logProbability, double compression, const std::vector<Said>& said) {
    std::string words;
    // Writes the words as Whisper does, each with a space before its text, which the reader trims
    // away. The comma goes before every word but the first, and times are rounded to a thousandth
    // of a second.
    for (const Said& w : said)
      words += fmt::format(R"({}{{"word":" {}","start":{:.3f},"end":{:.3f},"probability":{}}})",
                           words.empty() ? "" : ",", w.text, w.start, w.end, w.probability);
    return fmt::format(R"({{"no_speech_prob":{},"avg_logprob":{},"compression_ratio":{},"words":[{}]}})", noSpeech,
                       logProbability, compression, words);
  };
  TestFolder made;
  for (const char* f : {"under", "tune", "applause"}) fs::create_directories(made / f);
  ScopedEnv heard("KORVESSAN_SOUND_MODEL", std::nullopt);
  const std::string hub = HubCache::root().string();
  const fs::path tune = testing::soundWithoutAVoice("music", made / "tune");
  const testing::SpokenTake under = testing::spokenOver(made / "under", tune, 0.5);
  ASSERT_EQ(under.words.size(), 12u);
  // The true words at their times, each phrase with Whisper's measures of
  // the phrase it heard there; it barely believed the last one.
  const double sure[3][4] = {{0.016, 0.993, 0.407, 0.926}, {0.382, 0.463, 0.074, 0.996}, {0.36, 0.005, 0.178, 0.352}};
  std::string voice;
  for (size_t p = 0; p < 3; ++p) {
    // Words 0 to 3, 4 to 7 and 8 to 11 form the phrases. A word ends where the next begins, except
    // the fourth of a phrase, which lasts 0.4 s: the next word is seconds away, and after word 11
    // there is none.
    std::vector<Said> phrase;
    for (size_t i = 4 * p; i < 4 * p + 4; ++i)
      phrase.push_back({under.words[i].text, under.words[i].start,
                        i % 4 == 3 ? under.words[i].start + 0.4 : under.words[i + 1].start, sure[p][i % 4]});
    // The average log probability is worse here than the -0.95 given for the tune alone, so that
    // measure by itself would keep the wrong words. The no-speech probability points the right
    // way, 0.254 against 0.867.
    voice += (p ? "," : "") + segment(0.254, -1.76, 1.1, phrase);
  }
  const MediaAsset alone = MediaInspector::inspect(tune, std::nullopt);
  const MediaAsset applause =
      MediaInspector::inspect(testing::soundWithoutAVoice("applause", made / "applause"), std::nullopt);
  // Eight of the twelve spoken words are expected: the first two phrases whole and none of the
  // third, whose surest word has 0.36. The second phrase keeps even its word of 0.074, so one
  // doubtful word doesn't cost its place among surer ones.
  const struct {
    const char* what;
    const MediaAsset& take;
    std::string segments;
    size_t kept;
  } cases[] = {
      {"a voice under the tune", under.asset, voice, 8},
      {"the tune alone", alone, segment(0.867, -0.95, 0.56, {{"Thank", 1, 1.4, 0.9}, {"you.", 1.4, 1.8, 0.92}}), 0},
      {"applause", applause, segment(0.393, -1.78, 0.53, {{"Let's", 1, 1.9, 0.436}, {"go!", 1.98, 2.4, 0.325}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path words = made / (std::string(c.what) + ".json");
    std::ofstream(words) << R"({"segments":[)" << c.segments << "]}";
    FakeWhisper fake(false, "cat '" + words.string() + "' > \"${15}/words.json\"; exit 0\n");
    fake.hubEnv.emplace("HF_HUB_CACHE", hub);
    std::vector<TranscriptWord> kept;
    try {
      kept = WhisperTranscriber::transcribe(c.take, c.take.audio[0].id, "en", "mlx-community/whisper-tiny",
                                            fake.folder / "Audio")
                 .words;
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "no_speech") << e.message();
    }
    // An ASSERT, so the loop below can't index past the spoken words if too many are kept.
    // Comparing by position works because the phrases kept are the first two.
    ASSERT_EQ(kept.size(), c.kept);
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].text, under.words[i].text);
      // Leaves room for the rounding to three decimals in the JSON, which moves a start by at most
      // half a millisecond.
      EXPECT_NEAR(kept[i].range.start.seconds(), under.words[i].start, 1e-3);
    }
  }
}

}  // namespace
}  // namespace korvessan
