// The making tools on a real film: an estimate of 24 steps against one of a
// single step in the same run, the catalogue read from its cache (the
// stand-in service counts every request, and none should come); and a slow
// motion make through korvessan_make, its job run to the end, against the
// bare processing of the same stretch with the same steps.

#include "core/Ids.hpp"
#include "core/made/MadeCatalog.hpp"
#include "core/made/Overrides.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "media/made/MadeProcessing.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Builds one film in a temporary folder, with a turned-over note, a cached catalogue and an
// imported take, and runs the tool calls and the bare processing against it. The film is made on
// first use and shared by the benchmarks, so its setup stays outside their timed loops. The two
// that go through the runtime first install overrides that send service requests to a local
// counter and keep the spending and catalogue files in the film's folder.
extern char** environ;

namespace {

using namespace korvessan;
namespace fs = std::filesystem;
namespace OR = OpenRouter;

struct Film {
  // A new UUID in the name gives every process its own folder, so no run finds the store or caches
  // of another.
  fs::path folder = fs::temp_directory_path() / ("korvessan-bench-made-" + newUpperUUID());
  std::shared_ptr<ProjectStore> store;
  std::shared_ptr<ToolRuntime> runtime;
  std::string turnover, take;
  fs::path takeFile;
  // Atomic, so the count holds even if the transport is called from several threads.
  std::atomic<int> requests{0};

  Film() {
    fs::create_directories(folder);
    // These are set before the store and the runtime are created, so code that looks them up from
    // then on gets paths inside this folder and not the user's own.
    setenv("KORVESSAN_CACHE_DIR", (folder / "caches").c_str(), 1);
    setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("KORVESSAN_CONFIG_DIR", (folder / "config").c_str(), 1);
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
    runtime = ToolRuntime::make(store);
    NoteFields written;
    written.noteState = NoteState::written;
    // The turnover below needs the id of a note, so the comment is added first, against the
    // store's current revision.
    const std::string note = store->notes()
                                 .addComment("Music.", "Director", std::nullopt, store->revision(), std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt, written)
                                 .id;
    turnover = store->turnovers().turnOver({note}, "notes", Latitude::exact, false, std::nullopt, std::nullopt).id;
    MadeCatalog catalog = MadeCatalog::builtIn();
    // The catalogue is stamped with the present time, so it is as fresh as a cached one can be
    // when the benchmarks read it.
    catalog.fetchedAt = store::now();
    JSONValue coded;
    toJSON(coded, catalog);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything opens it.
    std::ofstream(folder / "catalog.json") << coded.dump();

    takeFile = folder / "Jump.mov";
    std::vector<std::string> argv = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc2=size=320x180:rate=25:duration=4",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-pix_fmt",
                                     "yuv420p",
                                     takeFile.string()};
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    // The movie has to be finished before the import below reads it, hence the wait. The name is
    // looked up on PATH, unlike a plain posix_spawn.
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, raw.data(), environ) == 0) waitpid(pid, nullptr, 0);
    take = runtime->invoke("korvessan_import", JSONValue{{"path", takeFile.string()}}).value["asset"]["id"];
  }

  OR::Overrides overrides() {
    OR::Overrides o;
    // The lambda keeps a pointer to this Film, which must outlive each scope that uses the
    // overrides; the static one in film() does. Each request adds to the count and gets an empty
    // JSON object with 500, so nothing goes out to the network.
    o.transport = [this](const OR::HTTPRequest&, std::stop_token) -> OR::HTTPResponse {
      ++requests;
      return {"{}", 500, {}};
    };
    o.ledger = folder / "spend.json";
    o.catalog = folder / "catalog.json";
    o.refusals = folder / "refusals.json";
    o.limits = SpendLimits{5, std::nullopt};
    return o;
  }

  JSONValue step() const {
    return JSONValue{{"kind", "music"}, {"ask", "Strings under the end."}, {"seconds", 60}, {"turnover", turnover}};
  }
};

Film& film() {
  static Film f;
  return f;
}

void BM_Estimate(benchmark::State& state) {
  Film& f = film();
  OR::OverridesScope scope(f.overrides());
  // The steps are built once, before timing. With an argument of 24 the array holds 24 equal
  // steps, so the two runs differ in number and not in kind.
  JSONValue steps = JSONValue::array();
  for (int64_t i = 0; i < state.range(0); ++i) steps.push_back(f.step());
  // The film is shared and the library may call this function several times while it settles on an
  // iteration count, so the counter starts again from zero for each call.
  f.requests = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.runtime->invoke("korvessan_estimate", JSONValue{{"steps", steps}}));
  // This is the sum over all iterations of the run, not a rate: a single request in a hundred
  // iterations would show as 1.
  state.counters["serviceRequests"] = f.requests.load();
}
BENCHMARK(BM_Estimate)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond);

// Takes seconds 1 to 3 of the take at factor 2, the same stretch and factor as the bare processing
// below, so the difference between the two is what the tool and its job add.
void BM_SlowMotionMake(benchmark::State& state) {
  Film& f = film();
  OR::OverridesScope scope(f.overrides());
  const JSONValue arguments{{"kind", "slowMotion"},
                            {"factor", 2},
                            {"from", {{"assetID", f.take}, {"start", 1}, {"end", 3}}},
                            {"note", "unasked"},
                            {"turnover", f.turnover}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.runtime->invoke("korvessan_make", arguments).value);
    // The job's work belongs in the measured time, so the iteration waits for it here, for up to
    // five minutes. Real time is reported because processor time would by default cover only the
    // benchmark's own thread.
    f.runtime->waitForJobs(std::chrono::minutes(5));
  }
}
BENCHMARK(BM_SlowMotionMake)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SlowMotionProcess(benchmark::State& state) {
  Film& f = film();
  MadeProcessing::Steps steps;
  steps.range = std::make_pair(1.0, 3.0);
  steps.slowMotion = 2;
  // The test take was made from a picture source alone and has no sound to keep.
  steps.keepSound = false;
  int n = 0;
  for (auto _ : state) {
    // Numbering the outputs gives each iteration of a run a file of its own, so none writes over
    // the one before.
    const fs::path out = f.folder / ("slow-" + std::to_string(n++) + ".mov");
    benchmark::DoNotOptimize(MadeProcessing::process(f.takeFile, steps, out));
  }
}
BENCHMARK(BM_SlowMotionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
