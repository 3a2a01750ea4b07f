// A delivery of Master and Web of a 60-second 1080p cut through the film's
// delivery run, beside the same two export jobs run back to back through the
// film's runtime: what the run adds to the encoding itself.

#include "app/models/Delivery.hpp"
#include "BenchPrograms.hpp"
#include "app/models/FilmModel.hpp"
#include "core/json/Coding.hpp"
#include "core/model/JobRecord.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>

#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// One film on disk serves both benchmarks, each of which opens it for itself. It lasts until the
// process exits, when the folder goes with the exports in it.
struct Film {
  fs::path folder;
  fs::path url;

  Film() {
    // The variables that follow point into this folder and are set before the store is created, so
    // the run's library, settings, logs and caches stay out of the user's own.
    folder = bench::scratchFolder("delivery");
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    ::setenv("KORVESSAN_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::setenv("KORVESSAN_LOG_DIR", (folder / "logs").c_str(), 1);
    ::setenv("KORVESSAN_CACHE_DIR", (folder / "caches").c_str(), 1);
    ::setenv("XDG_VIDEOS_DIR", (folder / "Videos").c_str(), 1);
    // Names the program for render workers before either benchmark starts an export.
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    const fs::path take = bench::testMovie(folder / "take.mp4", 60);
    url = folder / "Bench.korvessan";
    auto store = ProjectStore::create(url, "Bench");
    store->update(store->revision(), "bench", "{}", "Cut", [&](Project& p) {
      MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
      p.assets.push_back(asset);
      p.sequences.front().clips.push_back(Clip("clip-1", asset.id, "take", ClipKind::video, 0,
                                               MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 60), 1));
    });
    // TwoExportJobsBackToBack takes the front of the cut list, so the film needs at least this one
    // kept cut.
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  ~Film() {
    // With an error code, remove_all reports a failed removal instead of throwing, and an
    // exception leaving a destructor would end the process.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Film& film() {
  static Film f;
  return f;
}

std::vector<DeliveryOutput> masterAndWeb() {
  // Chosen by position, so a new order in DeliveryOutput::all() would change what both benchmarks
  // encode.
  return {DeliveryOutput::all()[0], DeliveryOutput::all()[1]};
}

void DeliveryOfMasterAndWeb(benchmark::State& state) {
  FilmModel model(film().url);
  int n = 0;
  for (auto _ : state) {
    // Each pass gets a folder of its own, delivered-0 and then delivered-1, so no pass meets the
    // files of the last.
    const fs::path out = film().folder / ("delivered-" + std::to_string(n++));
    // This returns before the files are done. The loop after it gives Qt's events their turn on
    // this thread until the delivery is neither running nor showing its checklist, and that wait
    // is part of the time measured.
    model.delivery().start(masterAndWeb(), out, std::nullopt, false);
    // The run is over once its finish has recorded the files.
    while (model.delivery().isRunning() || model.delivery().showChecklist())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Both outputs must be finished; a run that made only one would look faster than it is, so it
    // is reported as an error instead of a time.
    if (model.delivery().doneCount() != 2) state.SkipWithError("an output failed");
  }
  model.close();
}
// Wall time is used because this thread mostly waits, and its own CPU time would leave out work
// done by other threads and processes.
BENCHMARK(DeliveryOfMasterAndWeb)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void TwoExportJobsBackToBack(benchmark::State& state) {
  auto store = std::make_shared<ProjectStore>(film().url);
  auto runtime = ToolRuntime::make(store);
  // Fixes the revision and sequence once, so both jobs in each pass export the same kept cut.
  const ReviewCut cut = store->cuts().cuts().front();
  int n = 0;
  for (auto _ : state) {
    const fs::path out = film().folder / ("exported-" + std::to_string(n++));
    fs::create_directories(out);
    for (const auto& output : masterAndWeb()) {
      const JobRecord job = decode<JobRecord>(
          runtime
              ->invoke("korvessan_export", JSONValue{{"path", (out / output.file("Bench – " + output.name)).string()},
                                                     {"preset", output.preset},
                                                     {"revision", cut.editRevision},
                                                     {"sequenceID", cut.sequenceID}})
              .value);
      // Waiting here keeps the second job from starting while the first still runs.
      runtime->waitForJob(job.id);
    }
  }
}
BENCHMARK(TwoExportJobsBackToBack)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The models are locals of the benchmark functions, so they are gone before this application is.
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
