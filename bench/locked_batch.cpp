// One batch of 1,000 operations on a cut of 500 clips with picture locked and
// two scenes locked: the gate before every operation, the picture comparison
// and the scene signatures after every one, as the edit transaction runs them.

#include "core/edit/EditReducer.hpp"

#include <benchmark/benchmark.h>

using namespace korvessan;

namespace {

Project fiveHundredClips() {
  Project p;
  p.id = "project-bench";
  p.name = "Bench";
  p.editRevision = 1;
  for (int t = 0; t < 10; ++t) {
    MediaAsset a;
    a.id = "take-" + std::to_string(t);
    a.name = "Take " + std::to_string(t);
    a.path = "/footage/" + a.id + ".mov";
    a.duration = MediaTime::fromSeconds(3600);
    a.video = {VideoStream(0, 1920, 1080, 30)};
    p.assets.push_back(a);
  }
  Sequence s;
  s.id = "sequence-bench";
  s.name = "Main edit";
  s.width = 1920;
  s.height = 1080;
  s.frameRate = FrameRate(30, 1);
  for (int i = 0; i < 500; ++i) {
    Clip c("clip-" + std::to_string(i), "take-" + std::to_string(i / 50), "Take", ClipKind::video, 0,
           MediaTime(i * 2 * 600000LL, 600000),
           MediaRange(MediaTime(i * 600000LL, 600000), MediaTime(2 * 600000LL, 600000)), 1.0);
    if (i % 10 == 0)
      c.effects = std::vector<ClipEffect>{
          ClipEffect("fx-" + std::to_string(i), "blur", {{"radius", 4}},
                     std::map<std::string, std::vector<Keyframe>>{{"radius", {Keyframe(i, 0), Keyframe(i + 1, 8)}}})};
    s.clips.push_back(std::move(c));
  }
  p.sequences = {std::move(s)};
  return p;
}

EditContext lockedContext() {
  EditContext context;
  context.state.pictureLocked = true;
  // Scenes 2 and 7: takes 2 and 7, a hundred clips of the cut.
  for (int t : {2, 7}) {
    context.dailies.scenes.push_back(DailiesScene{"scene-" + std::to_string(t), t, "Scene", true});
    context.dailies.takes["take-" + std::to_string(t)].sceneID = "scene-" + std::to_string(t);
  }
  return context;
}

// Titles over the picture, spread along the cut: finishing work that passes
// both locks, so every operation runs the whole check.
EditBatch thousandTitles() {
  EditBatch b;
  b.baseEditRevision = 1;
  b.idempotencyKey = "bench";
  b.summary = "Bench";
  for (int i = 0; i < 1000; ++i) {
    EditOperation op;
    op.type = "title";
    op.text = "Title " + std::to_string(i);
    op.layer = 1 + i % 4;
    op.at = MediaTime::fromSeconds(4.0 * (i / 4));
    op.range = MediaRange(MediaTime::zero, MediaTime::fromSeconds(3));
    b.operations.push_back(std::move(op));
  }
  return b;
}

void BM_LockedBatch(benchmark::State& state) {
  Project film = fiveHundredClips();
  EditContext context = lockedContext();
  EditBatch batch = thousandTitles();
  for (auto _ : state) {
    EditRun run = EditReducer::run(batch, film, context);
    benchmark::DoNotOptimize(run);
  }
  state.counters["operations"] = 1000;
}

}  // namespace

BENCHMARK(BM_LockedBatch)->Unit(benchmark::kMillisecond)->Iterations(1);
