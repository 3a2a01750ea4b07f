// The changes views' queries for 200 answers beside the answers list they
// all start from, and a kept revision of 2,000 clips asked warm beside the
// cold read of it from the store, with the heap one kept revision holds.

#include "BenchPrograms.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/changes/ChangeStrip.hpp"
#include "core/store/ProjectStore.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QCoreApplication>

#include <cmath>
#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// A preview film whose latest cut answers 200 notes, one change every 5 s.
FilmModel& answered() {
  // Built on the first call and shared by the four benchmarks below. The model is held through a
  // plain static pointer, so no destructor runs for it at exit, when the application object in
  // main is already gone.
  static FilmModel* model = [] {
    auto* m = new FilmModel;
    m->state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "seq-1", 1)});
    Project p("Film");
    p.sequences[0].id = "seq-1";
    p.sequences[0].clips = {Clip("clip-1", std::string("asset-1"), "A001", ClipKind::video, 0, MediaTime(0, 1),
                                 MediaRange(MediaTime(0, 1), MediaTime(1000, 1)), 1)};
    m->state().setProject(p);
    std::vector<ReviewComment> notes;
    // Note i covers the two seconds from 5i, leaving a three-second gap before the next. Note 100
    // runs from 500 to 502 and the last, 199, from 995 to 997, so they all fit the clip's 1,000
    // seconds.
    for (int i = 0; i < 200; ++i) {
      ReviewComment n;
      n.id = "feedback-" + std::to_string(i);
      n.number = i + 1;
      n.noteState = NoteState::answered;
      n.answers =
          std::vector{NoteAnswer("cut-1", 1, "Done.", std::nullopt, MediaRange(MediaTime(i * 5, 1), MediaTime(2, 1)),
                                 std::nullopt, std::nullopt, 0)};
      notes.push_back(std::move(n));
    }
    m->state().setNotes(std::move(notes));
    m->playback().setPosition(501);  // inside the 101st change
    // Counted from zero, so this is the same change the position above stands in; move one and the
    // other has to follow.
    m->changes().setChangeIndex(100);
    return m;
  }();
  return *model;
}

void AnswersInCut(benchmark::State& state) {
  auto& m = answered();
  // Both calls sit inside the loop, so the time includes finding the watched cut.
  for (auto _ : state) benchmark::DoNotOptimize(m.queries().answers(m.queries().watchedCut()));
}
BENCHMARK(AnswersInCut)->Unit(benchmark::kMicrosecond);

void PlayingAnswer(benchmark::State& state) {
  auto& m = answered();
  for (auto _ : state) benchmark::DoNotOptimize(m.changes().playingAnswer());
}
BENCHMARK(PlayingAnswer)->Unit(benchmark::kMicrosecond);

void InHandle(benchmark::State& state) {
  auto& m = answered();
  for (auto _ : state) benchmark::DoNotOptimize(m.changes().inHandle());
}
BENCHMARK(InHandle)->Unit(benchmark::kMicrosecond);

void Spans(benchmark::State& state) {
  auto& m = answered();
  // Worked out once before the timing, so the loop measures the spans alone.
  const auto passage = ChangeStrip::passage(m);
  for (auto _ : state) benchmark::DoNotOptimize(ChangeStrip::spans(m, *passage));
}
BENCHMARK(Spans)->Unit(benchmark::kMicrosecond);

// A film whose revision 1 cuts one take into 2,000 clips; the film has moved
// on since, so revision 1 is a past one.
struct Kept {
  fs::path folder;
  std::unique_ptr<ProjectStore> store;
  Kept() {
    folder = bench::scratchFolder("changes");
    ::setenv("KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").c_str(), 1);
    ::setenv("KORVESSAN_CONFIG_DIR", (folder / "config").c_str(), 1);
    ::setenv("KORVESSAN_LOG_DIR", (folder / "logs").c_str(), 1);
    // The variables above are set first, so whatever the store reads from them while it is created
    // already points into the scratch folder.
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
    MediaAsset take;
    take.id = "asset-1";
    take.name = "A001.mov";
    take.path = "/v/A001.mov";
    take.duration = MediaTime(4000, 1);
    take.video = {VideoStream(1, 1920, 1080, 30)};
    // Clip i takes source seconds 2i to 2i + 2 and sits at the same time in the cut. The last,
    // 1999, ends at 4,000, just where the take ends.
    store->update(0, "setup", "setup", "Cut", [&](Project& p) {
      p.assets = {take};
      for (int i = 0; i < 2000; ++i)
        p.sequences[0].clips.push_back(Clip("clip-" + std::to_string(i), take.id, "A001", ClipKind::video, 0,
                                            MediaTime(i * 2, 1), MediaRange(MediaTime(i * 2, 1), MediaTime(2, 1)), 1));
    });
    // These updates alter only the film's name, so the later revisions hold the same 2,000 clips.
    // The key is built from the current revision, which keeps it different from one update to the
    // next.
    for (int r = 0; r < 3; ++r) {
      const int64_t at = store->revision();
      store->update(at, "move-" + std::to_string(at), "r", "Moved on", [](Project& p) { p.name += "."; });
    }
  }
  ~Kept() {
    // Members are destroyed only after this body, so without the reset the store would still be
    // alive while its folder is deleted.
    store.reset();
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path film() const { return folder / "Bench.korvessan"; }
};

Kept& kept() {
  static Kept k;
  return k;
}

void ColdRevisionRead(benchmark::State& state) {
  auto& k = kept();
  // Asks the store directly on every pass, not through CutProjects as the warm benchmark does.
  for (auto _ : state) benchmark::DoNotOptimize(k.store->read(1));
}
BENCHMARK(ColdRevisionRead)->Unit(benchmark::kMicrosecond);

void WarmCutProjectsAsk(benchmark::State& state) {
  FilmModel model(kept().film());
  // Emptied so that the first ask below has to fill it again and its heap shows up in the counter.
  // The model is made before the first reading, which keeps its own heap out.
  CutProjects::clear();
  // The heap one kept revision holds, measured around its first ask.
  const auto before = mallinfo2().uordblks;
  CutProjects::project(model, 2);
  const auto after = mallinfo2().uordblks;
  // The heap figures are unsigned. Converting before subtracting lets a shrinking heap give a
  // negative number instead of a huge one.
  state.counters["bytesPerRevision"] = double(after) - double(before);
  for (auto _ : state) benchmark::DoNotOptimize(CutProjects::project(model, 2));
}
BENCHMARK(WarmCutProjectsAsk)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
