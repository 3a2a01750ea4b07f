// The check an editor shader passes before the cut takes it: the whole
// round trip to a warm render worker (warm-up, three timed 1080p frames, the
// read-back scan) for a small effect and for the built-in zoom, with the
// budget the worker measured from the zoom, on two and eight llvmpipe threads.
#include "media/render/RenderWorker.hpp"
#include "media/render/shaders/ShaderEffect.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace korvessan;

const std::string warm =
    "// korvessan: param amount 0 1 0.5\n"
    "stitchable vec4 effect(Pixel s, float amount) { return vec4(s.rgb * (1.0 + 0.1 * amount), s.a); }\n";

void check(benchmark::State& state, ShaderKind kind, const std::string& source) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  ShaderWorker::Options options;
  options.worker.environment["LP_NUM_THREADS"] = std::to_string(state.range(0));
  ShaderWorker worker(options);
  double ms = 0;
  try {
    worker.check(source, kind, {});  // starts the worker and measures the budget
    for (auto _ : state) ms = worker.check(source, kind, {})["msPerFrame"].get<double>();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["bestFrameMs"] = ms;
  state.counters["budgetMs"] = static_cast<double>(worker.budget().value_or(0));
  state.counters["gpuTimed"] = worker.gpuTimed() ? 1 : 0;
}

void BM_ShaderCheckEffect(benchmark::State& state) {
  check(state, ShaderKind::effect, warm);
}
void BM_ShaderCheckZoom(benchmark::State& state) {
  check(state, ShaderKind::transition, *TransitionShader::builtIn("zoom"));
}

BENCHMARK(BM_ShaderCheckEffect)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShaderCheckZoom)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
