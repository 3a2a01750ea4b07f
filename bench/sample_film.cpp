// Making the sample film on first run, as a whole process (`korvessan mcp
// --sample` in a fresh data folder, ended once the film is served), against
// making its seventeen takes alone (espeak-ng and ffmpeg, as the maker runs
// them). Three repetitions each; the medians are the figures.

#include "BenchPrograms.hpp"
#include "tools/sample/SampleFilmMaker.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void MakingTheSampleFilm(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::path data = korvessan::bench::scratchFolder("sample-film");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    state.ResumeTiming();
    // Its input is empty, so the server ends as soon as the film is served.
    int status = korvessan::bench::runQuietly({KORVESSAN_BINARY, "mcp", "--sample"});
    state.PauseTiming();
    if (status != 0 || !fs::exists(data / "Korvessan" / "Sample.korvessan" / "project.sqlite"))
      state.SkipWithError("the sample film wasn't made");
    fs::remove_all(data);
    state.ResumeTiming();
  }
}
BENCHMARK(MakingTheSampleFilm)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void MakingItsTakesAlone(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::path folder = korvessan::bench::scratchFolder("sample-takes");
    state.ResumeTiming();
    korvessan::SampleFilmMaker::makeTakes(folder);
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
}
BENCHMARK(MakingItsTakesAlone)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace
