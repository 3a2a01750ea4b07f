// The chrome mark on the CPU: one animation frame of the 168-point mark at
// scale 2 (336 pixels) against the 16.7 ms display interval, on one core and
// on all; the 1,000-pixel still; and each kit scene through the real
// korvessan-app.
#include "app/kit/BrandAssets.hpp"
#include "app/kit/ChromeLight.hpp"
#include "app/snapshots/Snapshots.hpp"
#include "core/support/ChildProcesses.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>

using namespace korvessan;

namespace {

ChromeLightRenderer& renderer() {
  static ChromeLightRenderer r(BrandAssets::mark());
  return r;
}

void BM_ChromeMarkFrame336(benchmark::State& state) {
  int threads = int(state.range(0));
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer().render(ChromeLight::angleAt(t), 336, threads));
    t += 1.0 / 60;
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ChromeMarkFrame336)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ChromeMarkStill1000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(renderer().render(ChromeLight::angleAt(1.9), 1000));
}
BENCHMARK(BM_ChromeMarkStill1000)->Unit(benchmark::kMillisecond);

// The whole process: start, build, wait (window scenes), draw, encode, write.
void BM_KitScene(benchmark::State& state, std::string name) {
  auto out = std::filesystem::temp_directory_path() / ("korvessan-bench-" + name + ".png");
  for (auto _ : state) {
    ChildLaunch how;
    how.program = KORVESSAN_APP_BINARY;
    how.arguments = {"--snapshot", name, out.string()};
    auto run = ChildProcesses::run(how);
    if (run.termination.status != 0) state.SkipWithError(run.errors.c_str());
  }
  std::filesystem::remove(out);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  for (const auto& name : Snapshots::sortedNames(Snapshots::registry()))
    benchmark::RegisterBenchmark(("BM_KitScene/" + name).c_str(), BM_KitScene, name)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
