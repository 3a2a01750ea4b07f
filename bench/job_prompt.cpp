// Building the log-footage prompt of 20 takes with 1,500-word transcripts,
// beside the store reads that building it makes: the prompt's own work
// (digests, values, filling) should stay within the time of those reads.

#include "BenchPrograms.hpp"

#include "core/model/LibraryFolders.hpp"
#include "core/model/Project.hpp"
#include "core/model/Transcript.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "editor/jobs/EditorPrompt.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace korvessan;

namespace {

struct Film {
  std::filesystem::path folder;
  std::unique_ptr<ProjectStore> store;
};

// Made on the first call and shared by both benchmarks, so they measure the same store. Both call
// it before their loops, which keeps the making out of the times.
Film& film() {
  static Film made = [] {
    ::setenv("KORVESSAN_RESOURCES", KORVESSAN_SOURCE_DIR "/resources", 1);
    Film f;
    f.folder = bench::scratchFolder("job_prompt") / "Prompt film";
    // A film left by an earlier run is cleared first, so each run starts from a newly created
    // store.
    std::filesystem::remove_all(f.folder);
    f.store = ProjectStore::create(f.folder, "Prompt film");
    int64_t revision = f.store->revision();
    f.store->update(revision, "bench-takes", "takes", "Imported 20 takes", [](Project& p) {
      for (int i = 0; i < 20; ++i) {
        AudioStream sound(2, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings());
        p.assets.push_back(MediaAsset("asset-" + std::to_string(i), "Take " + std::to_string(i),
                                      "/Shoot/take" + std::to_string(i) + ".mov", MediaTime::fromSeconds(600),
                                      {VideoStream(1, 1920, 1080, 25)}, {sound}, 1'000'000, 0));
      }
    });
    for (int i = 0; i < 20; ++i) {
      // Words start every 0.4 s and last 0.3 s, so the last one ends at 1499 × 0.4 + 0.3 = 599.9
      // s, just inside the 600 s take. Over 20 takes that makes 30,000 words.
      std::vector<TranscriptWord> words;
      for (int w = 0; w < 1500; ++w)
        words.push_back(TranscriptWord{"word-" + std::to_string(i) + "-" + std::to_string(w), "harbour",
                                       MediaRange::fromSeconds(w * 0.4, w * 0.4 + 0.3)});
      // The id has to be spelled as in the update above, since it is what ties a transcript to its
      // take.
      f.store->cuts().saveTranscript(SourceTranscript("asset-" + std::to_string(i), 2, "en", "bench", words));
    }
    return f;
  }();
  return made;
}

void BM_LogFootagePrompt(benchmark::State& state) {
  Film& f = film();
  // The run is only built in memory and not saved to the store; every iteration uses the same one.
  EditorRun run("run-bench", EditorJob::logFootage, EditorRunState::queued, "claudeCode", "", std::nullopt,
                std::nullopt, std::nullopt, 0);
  size_t bytes = 0;
  for (auto _ : state) {
    // This includes the store reads, so the prompt's own work is the difference from the benchmark
    // below: 30 ms here and 12 ms there would leave 18 ms.
    std::string prompt = EditorJobs::text(run, *f.store);
    bytes = prompt.size();
    benchmark::DoNotOptimize(prompt);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The reads the prompt makes, alone.
void BM_LogFootagePromptStoreReads(benchmark::State& state) {
  // This list has to follow the reads the prompt makes. A read added there but not here would be
  // counted as the prompt's own work.
  Film& f = film();
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.store->read());
    benchmark::DoNotOptimize(f.store->brief().brief());
    benchmark::DoNotOptimize(f.store->directing().directingState());
    benchmark::DoNotOptimize(f.store->dailies().dailies());
    benchmark::DoNotOptimize(f.store->brief().appliedStyle(LibraryFolders::stylesFolder()));
    benchmark::DoNotOptimize(f.store->prep().script());
    benchmark::DoNotOptimize(f.store->prep().breakdown());
    benchmark::DoNotOptimize(f.store->cuts().transcripts());
  }
}

}  // namespace

// Benchmarks run in the order they are registered, so the reads come first and the film is made
// during their setup.
BENCHMARK(BM_LogFootagePromptStoreReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFootagePrompt)->Unit(benchmark::kMillisecond);
