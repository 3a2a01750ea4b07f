// The cuts popover's rows for 50 kept cuts and 200 events, warm beside the
// first, cold build that reads the 50 kept revisions; and mapping a moment
// between two 2,000-clip cuts beside one pass over the clips.

#include "BenchPrograms.hpp"
#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/CutsList.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// Must not exceed kClips, because cut number c shortens the clip at index c.
constexpr int kCuts = 50;
constexpr int kClips = 400;

// A film recut 50 times, each cut kept, with 200 more events between them.
struct History {
  fs::path folder;
  History() {
    folder = bench::scratchFolder("cut-history");
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    ::setenv("KORVESSAN_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::setenv("KORVESSAN_LOG_DIR", (folder / "logs").c_str(), 1);
    // Opened only after the three variables point into the scratch folder, so the library,
    // settings and logs of this run stay there.
    auto store = ProjectStore::create(film(), "Bench");
    // A new film is at revision 0. The updates further down pass the store's current revision
    // instead, as it moves on with the edits.
    store->update(0, "setup", "setup", "Cut", [](Project& p) {
      MediaAsset take;
      take.id = "asset-1";
      take.name = "A001.mov";
      take.path = "/v/A001.mov";
      take.duration = MediaTime(4000, 1);
      p.assets = {take};
      for (int i = 0; i < kClips; ++i)
        p.sequences[0].clips.push_back(Clip("clip-" + std::to_string(i), take.id, "A001", ClipKind::video, 0,
                                            MediaTime(i * 2, 1), MediaRange(MediaTime(i * 2, 1), MediaTime(2, 1)), 1));
    });
    for (int c = 0; c < kCuts; ++c) {
      // Four updates before each of the 50 cuts give the 200 events. The first has a different
      // label from the other three, so the icon lookup in buildRows meets both kinds.
      for (int e = 0; e < 4; ++e)
        store->update(store->revision(), "r" + std::to_string(c) + "-" + std::to_string(e), "r",
                      e == 0 ? "Shape: 9:16" : "Trimmed a clip", [c](Project& p) {
                        // Clip c drops from 2 s to 1 s before cut c + 1 is kept, so each kept cut
                        // differs from the one before by one clip.
                        auto& clips = p.sequences[0].clips;
                        clips[size_t(c)].sourceRange.duration = MediaTime(1, 1);
                      });
      store->cuts().createCut("Cut " + std::to_string(c + 1), std::nullopt, std::nullopt);
    }
  }
  fs::path film() const { return folder / "Bench.korvessan"; }
};

// Calling this for the film's path also sets the environment, which is why the benchmarks go
// through it before they open a model.
History& history() {
  static History made;
  return made;
}

// Asks for the summary of a cut or the icon and time of an event, as the item requires. The sum of
// text lengths only gives the work a result that is used; it is not a row count.
size_t buildRows(const FilmModel& model) {
  size_t shown = 0;
  for (const auto& item : CutsList::items(model)) {
    if (item.cut)
      shown += CutsList::cutRow(model, *item.cut).summary.size();
    else
      shown += CutsList::eventIcon(item.label).size() + CutsList::rowTime(item.time).size();
  }
  return shown;
}

void CutsPopoverCold(benchmark::State& state) {
  FilmModel model(history().film());
  for (auto _ : state) {
    // Emptied on each pass, or only the first would read the kept revisions. The model is opened
    // once, outside the timing.
    CutProjects::clear();
    benchmark::DoNotOptimize(buildRows(model));
  }
  state.counters["cuts"] = double(model.cuts().size());
  state.counters["events"] = double(model.events().size());
}
BENCHMARK(CutsPopoverCold)->Unit(benchmark::kMillisecond);

void CutsPopoverWarm(benchmark::State& state) {
  FilmModel model(history().film());
  // An untimed build fills what CutProjects keeps, so the first timed pass is already warm,
  // whichever benchmark ran before.
  buildRows(model);
  for (auto _ : state) benchmark::DoNotOptimize(buildRows(model));
}
BENCHMARK(CutsPopoverWarm)->Unit(benchmark::kMillisecond);

// Two cuts of 2,000 clips of one take, the second with every clip a frame
// later; the moment is in the last clip, the worst case of both searches.
struct TwoCuts {
  Sequence from, to;
  TwoCuts() {
    for (int i = 0; i < 2000; ++i) {
      // Clip i runs from 2i to 2i + 2 seconds and has its own take ID, shared only with clip i of
      // the other cut.
      from.clips.push_back(Clip("a" + std::to_string(i), std::string("take-" + std::to_string(i)), "A", ClipKind::video,
                                0, MediaTime(i * 2, 1), MediaRange(MediaTime(0, 1), MediaTime(2, 1)), 1));
      // Starts at (48i + 1) / 24 seconds, one frame at 24 fps after its partner: clip 1999 starts
      // at 3998 s in the first cut and at 3998 1/24 s here.
      to.clips.push_back(Clip("b" + std::to_string(i), std::string("take-" + std::to_string(i)), "A", ClipKind::video,
                              0, MediaTime(i * 48 + 1, 24), MediaRange(MediaTime(0, 1), MediaTime(2, 1)), 1));
    }
  }
};

const TwoCuts& twoCuts() {
  static TwoCuts made;
  return made;
}

void MapTime(benchmark::State& state) {
  const auto& cuts = twoCuts();
  // 3999 s falls one second into clip 1999, which covers 3998 to 4000 s. The same moment of its
  // take lies at 3999 1/24 s in the second cut.
  for (auto _ : state) benchmark::DoNotOptimize(FilmHistory::mapTime(3999, cuts.from, cuts.to));
}
BENCHMARK(MapTime)->Unit(benchmark::kMicrosecond);

// The yardstick for MapTime: a single visit to each of the 2,000 clips, keeping the latest end,
// 4000 s.
void OnePassOverTheClips(benchmark::State& state) {
  const auto& cuts = twoCuts();
  for (auto _ : state) {
    double last = 0;
    for (const auto& clip : cuts.from.clips)
      if (clip.kind == ClipKind::video && clip.assetID) last = std::max(last, clip.end().seconds());
    benchmark::DoNotOptimize(last);
  }
}
BENCHMARK(OnePassOverTheClips)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to live around the benchmarks, hence a main of its own. Qt keeps a reference to argc, so
  // argc and argv must outlast the application.
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
