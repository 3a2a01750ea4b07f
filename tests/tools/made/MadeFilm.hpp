#pragma once

// A real film for the making tools: a turnover to make for, takes and stills
// made by the real ffmpeg when a test needs their pictures, a catalogue cache
// and a ledger in the test's folder, and a service that refuses to be asked
// unless a test puts its own in place.

#include "../runtime/FilmFixture.hpp"

#include "core/made/MadeCatalog.hpp"
#include "core/made/Overrides.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "tools/made/MadeTools.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

extern char** environ;

namespace korvessan::testing {

namespace OR = OpenRouter;

// Runs ffmpeg with the arguments, quietly; false when it fails.
inline bool runFFmpeg(std::vector<std::string> arguments) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, raw.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ffprobe's streams and format of a file as JSON; null when it fails.
inline JSONValue probe(const std::filesystem::path& file) {
  int out[2];
  if (pipe(out) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> argv = {"ffprobe",      "-v",  "error", "-count_frames", "-show_streams",
                                   "-show_format", "-of", "json",  file.string()};
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "ffprobe", &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (spawned != 0) return nullptr;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return nullptr;
  return json::parse(text);
}

// The first stream of a kind ("video", "audio") in a probe; null when none.
inline JSONValue stream(const JSONValue& probed, const std::string& kind) {
  for (const JSONValue& s : probed["streams"])
    if (s["codec_type"] == kind) return s;
  return nullptr;
}

// Runs the test `filter` names again in a process of its own, with
// `variable` set to `value`, and expects it to pass there: for a case after
// which the process writes nothing more, as after an ending.
inline void passesInItsOwnProcess(const std::string& filter, const std::string& variable, const std::string& value) {
  ChildLaunch how;
  how.program = std::filesystem::read_symlink("/proc/self/exe").string();
  how.arguments = {"--gtest_filter=" + filter};
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    if (const size_t eq = entry.find('='); eq != std::string::npos)
      how.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  how.environment[variable] = value;
  how.exactEnvironment = true;
  const ChildRun inner = ChildProcesses::run(how);
  EXPECT_EQ(inner.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << inner.output << inner.errors;
  EXPECT_NE(inner.output.find("[  PASSED  ] 1 test"), std::string::npos) << inner.output;
}

class MadeFilm : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    useCatalog(MadeCatalog::builtIn());
    NoteFields written;
    written.noteState = NoteState::written;
    for (const char* text : {"Music under the end.", "A shot of the harbour.", "Slow the jump down."})
      notes.push_back(store->notes()
                          .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, written)
                          .id);
    turnover =
        store->turnovers().turnOver({notes.front()}, "notes", Latitude::exact, false, std::nullopt, std::nullopt).id;
  }

  void useCatalog(MadeCatalog catalog) {
    catalog.fetchedAt = store::now();
    JSONValue coded;
    toJSON(coded, catalog);
    std::ofstream(folder / "catalog.json", std::ios::trunc) << coded.dump();
  }

  OR::Overrides overrides(std::optional<std::string> key = std::nullopt, SpendLimits limits = {5, std::nullopt}) {
    OR::Overrides o;
    o.transport = [](const OR::HTTPRequest& r, std::stop_token) -> OR::HTTPResponse {
      throw std::runtime_error("no network in this test: " + r.url);
    };
    o.key = std::move(key);
    o.ledger = folder / "spend.json";
    o.catalog = folder / "catalog.json";
    o.refusals = folder / "refusals.json";
    o.limits = limits;
    return o;
  }

  // An asset known to the film without a file: enough for the checks that
  // come before any frame is read.
  std::string addAsset(const std::string& name, double seconds, std::optional<std::pair<int, int>> size,
                       bool image = false, double fps = 24) {
    const std::string id = "asset-" + name;
    store->update(store->revision(), "add-" + name, "add " + name, "Imported " + name, [&](Project& project) {
      std::vector<VideoStream> video;
      if (size) video.push_back(VideoStream(0, size->first, size->second, fps));
      std::vector<AudioStream> audio;
      if (!size) audio.push_back(AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings()));
      MediaAsset asset(id, name, (folder / name).string(), MediaTime::fromSeconds(seconds), video, audio, 1000, 0);
      asset.isImage = image;
      project.assets.push_back(asset);
    });
    return id;
  }

  // A real take brought in through the film's import tool.
  std::string importTake(const std::string& name, const std::vector<std::string>& ffmpegArguments) {
    const std::filesystem::path file = folder / name;
    std::vector<std::string> arguments = ffmpegArguments;
    arguments.push_back(file.string());
    EXPECT_TRUE(runFFmpeg(arguments)) << name;
    const ToolResponse answer = runtime->invoke("korvessan_import", JSONValue{{"path", file.string()}});
    return answer.value["asset"]["id"].get<std::string>();
  }

  // The make arguments every case starts from.
  JSONValue ask(JSONValue arguments) {
    if (!arguments.contains("note")) arguments["note"] = "unasked";
    if (!arguments.contains("turnover")) arguments["turnover"] = turnover;
    return arguments;
  }

  std::string ledgerText() {
    std::ifstream in(folder / "spend.json");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Nothing a test does reaches the machine's own ledger or caches.
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  std::vector<std::string> notes;
  std::string turnover;
};

}  // namespace korvessan::testing
