// Exact time arithmetic and clip coding: sums across timescales, the clip time
// mapping, and a cut's worth of clips written and read back.
#include "core/model/Clip.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace korvessan;

// Each round of the inner loop adds a frame, takes half a second away and puts it back, so it nets
// exactly one frame of 1001/30000 s. After 1000 rounds the sum is 1001000/30000, about 33.37 s,
// and every iteration starts again from zero.
static void BM_SumAcrossTimescales(benchmark::State& state) {
  MediaTime frame(1001, 30000), step = MediaTime::fromSeconds(0.5);
  for (auto _ : state) {
    MediaTime t = MediaTime::zero;
    for (int i = 0; i < 1000; ++i) t = t + frame - step + step;
    benchmark::DoNotOptimize(t);
  }
  // Three additions or subtractions a round times 1000 rounds.
  state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_SumAcrossTimescales);

static void BM_ClipSourceTime(benchmark::State& state) {
  Clip c("clip-1", "asset-1", "c", ClipKind::video, 0, MediaTime::fromSeconds(10),
         MediaRange(MediaTime::fromSeconds(100), MediaTime::fromSeconds(8)), 0.7);
  for (auto _ : state) {
    // The times asked for run from 10.010 s to 11.009 s in steps of a millisecond, a different one
    // each call.
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(c.sourceTime(MediaTime(10010 + i, 1000)));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ClipSourceTime);

static void BM_ClipsEncodeDecode(benchmark::State& state) {
  std::vector<Clip> clips;
  for (int i = 0; i < state.range(0); ++i) {
    // Starts lie one 1001/30000 s frame apart, and the clips go round three tracks.
    Clip c("clip-" + std::to_string(i), "asset-1", "Take", ClipKind::video, i % 3, MediaTime(i * 1001, 30000),
           MediaRange(MediaTime::fromSeconds(i), MediaTime::fromSeconds(2)), 1);
    c.effects = std::vector<ClipEffect>{ClipEffect("fx-" + std::to_string(i), "blur", {{"amount", 0.4}})};
    c.gainKeys = std::vector<Keyframe>{{0, 0}, {1, -6}};
    clips.push_back(std::move(c));
  }
  for (auto _ : state) {
    std::string text = encodeText(clips);
    benchmark::DoNotOptimize(decodeText<std::vector<Clip>>(text));
  }
  // A clip counts as one item for being both written and read.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipsEncodeDecode)->Arg(2000);
