// Punch-ins over 500 jump cuts and auto zooms over ten minutes of screen
// activity on a 500-clip cut, each beside a batch of 500 plain moves on the
// same cut, all through the reducer as the edit transaction runs them.

#include "core/edit/EditReducer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace korvessan;

namespace {

// 500 clips of 1.2 s cut end to end from one take: 500 jump cuts, ten minutes.
Project fiveHundredClips(int64_t width, int64_t height) {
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
  a.video = {VideoStream(0, width, height, 30)};
  a.audio = {AudioStream(1, 1, "Main", 2, 48000, std::nullopt, AudioSettings())};
  p.assets = {a};
  Sequence s("sequence-bench", "Main edit", 1920, 1080, FrameRate(30, 1), {});
  for (int i = 0; i < 500; ++i) {
    Clip c("clip-" + std::to_string(i), "take", "Take", ClipKind::video, 0, MediaTime(i * 720000LL, 600000),
           MediaRange(MediaTime(i * 720000LL, 600000), MediaTime(720000, 600000)), 1);
    s.clips.push_back(std::move(c));
  }
  p.sequences = {std::move(s)};
  return p;
}

EditBatch batchOf(std::vector<EditOperation> operations) {
  EditBatch b;
  b.baseEditRevision = 1;
  b.idempotencyKey = "bench";
  b.summary = "Bench";
  b.operations = std::move(operations);
  return b;
}

EditBatch fiveHundredMoves() {
  std::vector<EditOperation> ops;
  for (int i = 0; i < 500; ++i)
    ops.push_back(
        EditOperation::read(json::parse(R"({"op": "move", "clipID": "clip-)" + std::to_string(i) +
                                        R"(", "to": {"after": "clip-)" + std::to_string((i + 7) % 500) + R"("}})")));
  return batchOf(std::move(ops));
}

EditBatch punchIn() {
  EditOperation op("punchIn");
  op.range = MediaRange::fromSeconds(0, 600);
  ResolvedValues r;
  FaceTrack face;
  for (int t = 0; t < 600; ++t) face.samples.push_back(FaceSample{double(t), 0.5 + 0.1 * std::sin(t * 0.1), 0.4, 0.25});
  r.faces = std::map<std::string, FaceTrack>{{"take", face}};
  op.resolved = r;
  return batchOf({op});
}

// Four samples a second for ten minutes: a busy place that moves every 20 s
// and a new page every minute.
EditBatch autoZoom() {
  EditOperation op("autoZoom");
  op.range = MediaRange::fromSeconds(0, 600);
  std::vector<ActivitySample> samples;
  for (int i = 0; i < 2400; ++i) {
    const double t = i * 0.25;
    const int area = static_cast<int>(t / 20);
    const double cx = 0.2 + 0.15 * (area % 5), cy = 0.25 + 0.2 * (area % 3);
    const double amount = i % 240 == 0 ? 0.6 : (i % 9 == 8 ? 0 : 0.03);
    samples.push_back(ActivitySample{t, amount, cx, cy, cx - 0.05, cy - 0.04, 0.1, 0.08});
  }
  ResolvedValues r;
  r.activity = std::map<std::string, std::vector<ActivitySample>>{{"take", samples}};
  r.zoom = StyleMoves::standard().screenZoom;
  op.resolved = r;
  return batchOf({op});
}

void runBatch(benchmark::State& state, const Project& project, const EditBatch& batch) {
  EditContext context;
  for (auto _ : state) {
    EditRun run = EditReducer::run(batch, project, context);
    benchmark::DoNotOptimize(run.result.newLength);
  }
}

}  // namespace

static void BM_FiveHundredMoves(benchmark::State& state) {
  runBatch(state, fiveHundredClips(1920, 1080), fiveHundredMoves());
}
BENCHMARK(BM_FiveHundredMoves)->Unit(benchmark::kMillisecond);

static void BM_PunchInOverFiveHundredJumpCuts(benchmark::State& state) {
  runBatch(state, fiveHundredClips(1920, 1080), punchIn());
}
BENCHMARK(BM_PunchInOverFiveHundredJumpCuts)->Unit(benchmark::kMillisecond);

static void BM_AutoZoomOverTenMinutes(benchmark::State& state) {
  runBatch(state, fiveHundredClips(1440, 900), autoZoom());
}
BENCHMARK(BM_AutoZoomOverTenMinutes)->Unit(benchmark::kMillisecond);
