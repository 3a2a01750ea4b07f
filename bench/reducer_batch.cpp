// One batch of 1,000 operations on a cut of 500 clips, the whole film
// validated after every operation, as the edit transaction runs it.

#include "core/edit/EditReducer.hpp"

#include <benchmark/benchmark.h>

using namespace korvessan;

namespace {

// One film of 1,000 seconds: 500 two-second clips end to end, all cut from the same hour-long
// take.
Project fiveHundredClips() {
  Project p;
  p.schemaVersion = 1;
  p.id = "project-bench";
  p.name = "Bench";
  p.editRevision = 1;
  MediaAsset a;
  a.id = "take";
  a.name = "Take";
  a.path = "/footage/take.mov";
  a.duration = MediaTime::fromSeconds(3600);
  a.video = {VideoStream(0, 1920, 1080, 30)};
  a.audio = {AudioStream(1, 1, "Main", 2, 48000, std::nullopt, AudioSettings())};
  p.assets = {a};
  Sequence s;
  s.id = "sequence-bench";
  s.name = "Main edit";
  s.width = 1920;
  s.height = 1080;
  s.frameRate = FrameRate(30, 1);
  for (int i = 0; i < 500; ++i) {
    Clip c;
    c.id = "clip-" + std::to_string(i);
    c.lineageID = c.id;
    c.assetID = "take";
    c.name = "Take";
    c.kind = ClipKind::video;
    c.start = MediaTime(i * 2 * 600000LL, 600000);
    // The source start moves on one second per clip while the timeline moves on two, so neighbours
    // share a second of the take. clip-499 starts at 998 s and reads 499 to 501 s, well inside the
    // take.
    c.sourceRange = MediaRange(MediaTime(i * 600000LL, 600000), MediaTime(2 * 600000LL, 600000));
    c.speed = 1;
    c.grade = ColorGrade{0, 1, 1, 0, 0};
    c.framing = Framing{true, 1, 0, 0, 1};
    s.clips.push_back(std::move(c));
  }
  p.sequences = {std::move(s)};
  return p;
}

// Alternating inserts and range removals on clip boundaries, so the cut stays
// at 500 to 501 clips of two seconds.
EditBatch thousandOperations() {
  EditBatch b;
  // Matches the editRevision that fiveHundredClips gives the project. Change the two together.
  b.baseEditRevision = 1;
  b.idempotencyKey = "bench";
  b.summary = "Bench";
  for (int i = 0; i < 1000; ++i) {
    // Always an even second from 0 to 898, so it falls on a clip boundary and before the film's
    // end. Operation 1 gives 37, so 74 s; operation 13 gives 481 % 450 = 31, so 62 s.
    double at = 2.0 * (i * 37 % 450);
    EditOperation op(i % 2 == 0 ? "insert" : "removeRange");
    if (i % 2 == 0) {
      op.assetID = "take";
      op.at = MediaTime::fromSeconds(at);
      op.sourceRange = MediaRange(MediaTime::fromSeconds(10), MediaTime::fromSeconds(2));
    } else {
      op.range = MediaRange(MediaTime::fromSeconds(at), MediaTime::fromSeconds(2));
    }
    b.operations.push_back(std::move(op));
  }
  return b;
}

}  // namespace

static void BM_ReducerBatch(benchmark::State& state) {
  Project project = fiveHundredClips();
  EditBatch batch = thousandOperations();
  EditContext context;
  for (auto _ : state) {
    EditRun run = EditReducer::run(batch, project, context);
    benchmark::DoNotOptimize(run.result.newLength);
  }
  // The 1,000 must equal the number of operations thousandOperations builds, or the rate per
  // operation is wrong.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReducerBatch)->Unit(benchmark::kMillisecond);

// One validation of the starting film. A batch makes a thousand, so each microsecond here stands
// for about a millisecond of BM_ReducerBatch.
static void BM_ValidateFiveHundredClips(benchmark::State& state) {
  Project project = fiveHundredClips();
  for (auto _ : state) EditReducer::validate(project);
}
BENCHMARK(BM_ValidateFiveHundredClips)->Unit(benchmark::kMicrosecond);
