// The scene strip per pointer move over a 500-scene cut: the layout made
// afresh (span, widths, left edges), the pointer's time, the playhead's and a
// stretch's x, and the gesture machine's step; then the same with the strip's
// whole relayout as the view computes it.
#include "app/kit/StripGestures.hpp"

#include <benchmark/benchmark.h>

#include <random>

using namespace korvessan;

namespace {

std::vector<StripScene> cut(int n) {
  std::vector<StripScene> scenes;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> length(0.5, 40);
  double t = 0;
  for (int i = 0; i < n; ++i) {
    StripScene s;
    s.id = "scene-" + std::to_string(i);
    s.number = i + 1;
    s.title = "Scene";
    s.start = t;
    t += length(random);
    s.end = t;
    s.locked = i % 7 == 0;
    scenes.push_back(s);
  }
  return scenes;
}

void BM_StripPointerMove(benchmark::State& state) {
  const auto scenes = cut(int(state.range(0)));
  const double width = 1400;
  StripGestureInputs inputs{true, true, false, StripRange{scenes[100].start, scenes[120].end}};
  StripGestureHost host{[](double t) { benchmark::DoNotOptimize(t); },
                        [](double a, double b) {
                          benchmark::DoNotOptimize(a);
                          benchmark::DoNotOptimize(b);
                        },
                        {},
                        {}};
  double x = 0;
  StripGestures gestures;
  for (auto _ : state) {
    StripLayout layout(scenes, 0, width);
    auto current = currentScene(scenes, layout.time(x));
    benchmark::DoNotOptimize(current);
    benchmark::DoNotOptimize(layout.x(inputs.range->lower));
    benchmark::DoNotOptimize(layout.x(inputs.range->upper));
    gestures.change(layout, inputs, host, 0, x, false);
    x = x > width ? 0 : x + 7;
  }
  gestures.release(host);
  state.counters["scenes"] = double(state.range(0));
}
BENCHMARK(BM_StripPointerMove)->Arg(500)->Unit(benchmark::kMicrosecond);

// What the view lays out on each move: every tile's left edge, width and
// label, and every mark's x (500 marks).
void BM_StripTileLayout(benchmark::State& state) {
  const auto scenes = cut(int(state.range(0)));
  std::vector<double> marks;
  for (int i = 0; i < 500; ++i) marks.push_back(i * 7.3);
  for (auto _ : state) {
    StripLayout layout(scenes, 0, 1400);
    double sum = 0;
    for (std::size_t i = 0; i < layout.count(); ++i) {
      auto label = tileLabel(layout.drawnWidth(i), scenes[i].locked, true);
      sum += layout.left(i) + layout.drawnWidth(i) + label.text;
    }
    for (double m : marks) sum += layout.x(m);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StripTileLayout)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
