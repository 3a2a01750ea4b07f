// Music listening against outside programs on the same machine, run and
// file: hearing a four-minute song whole (tempo, beats, click grid, meter and
// parts, no cache) against `aubio tempo`, and the three feature streams of it
// against ffmpeg decoding it to 12 kHz mono float alone.

#include "media/music/MusicListening.hpp"
#include "media/music/SongBeats.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

struct Song {
  fs::path folder;
  fs::path file;
  Song() {
    folder = scratchFolder("music");
    file = folder / "four-minutes.flac";
    // 118 beats a minute, four to the bar: a click on every beat, a low thump
    // on the first, over a chord that changes every eight bars.
    runForErrors({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "aevalsrc='0.02*(random(0)*2-1)"
                  "+if(lt(mod(t,60/118),0.03),if(lt(mod(t,240/118),0.1),0.8,0.35)*sin(2*PI*1200*t),0)"
                  "+if(lt(mod(t,240/118),0.15),0.6*sin(2*PI*55*t),0)"
                  "+0.1*sin(2*PI*if(lt(mod(t,1920/118),960/118),261.63,220)*t)"
                  "+0.08*sin(2*PI*329.63*t)':s=44100:c=stereo:d=240",
                  file.string()});
  }
  ~Song() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const Song& song() {
  static Song s;
  return s;
}

void BM_HearFourMinuteSong(benchmark::State& state) {
  SongBeats::Heard heard;
  song();  // made once, outside the timing
  for (auto _ : state) heard = SongBeats::hear(song().file);
  state.counters["steady"] = heard.steady.value_or(false) ? 1 : 0;
  state.counters["tempo"] = heard.grid ? heard.grid->tempo() : 0;
  state.counters["bars"] = heard.grid ? static_cast<double>(heard.grid->bars.size()) : 0;
}
BENCHMARK(BM_HearFourMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_AubioTempoFourMinuteSong(benchmark::State& state) {
  for (auto _ : state) runQuietly({"aubio", "tempo", song().file.string()});
}
BENCHMARK(BM_AubioTempoFourMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FeaturesFourMinuteSong(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MusicListening::features(song().file));
}
BENCHMARK(BM_FeaturesFourMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FFmpegMonoTwelveKilohertz(benchmark::State& state) {
  for (auto _ : state)
    runQuietly({"ffmpeg", "-nostdin", "-i", song().file.string(), "-ac", "1", "-ar", "12000", "-f", "f32le", "-"});
}
BENCHMARK(BM_FFmpegMonoTwelveKilohertz)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
