// The sound subsystem against ffmpeg on the same machine and run: the
// loudness meter over ten minutes of 48 kHz stereo (decoding included on both
// sides), the decode cache's output rate against ffmpeg writing the same raw
// float to the same disk, and one sync match of two one-hour curves.

#include "media/inspect/MediaInspector.hpp"
#include "media/read/MediaReader.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/LoudnessMeter.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/sound/SoundSync.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

// Each pair of benchmarks reads the same generated take, once through this program's sound code
// and once through an ffmpeg process. The take is made at the first call to take() and its folder,
// which also receives the decoded outputs, is removed at normal exit. The curve match at the end
// uses random numbers instead and needs no take.
struct Take {
  fs::path folder;
  fs::path file;
  MediaAsset asset;
  Take() {
    folder = scratchFolder("sound");
    file = folder / "ten-minutes.flac";
    runForErrors({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "anoisesrc=c=pink:a=0.2:r=48000:d=600,aformat=channel_layouts=stereo", file.string()});
    asset = MediaInspector::inspect(file, std::nullopt);
  }
  ~Take() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const Take& take() {
  static Take t;
  return t;
}

void BM_LoudnessMeterTenMinutes(benchmark::State& state) {
  double integrated = 0;
  for (auto _ : state) {
    auto reader = MediaReader::open(take().file);
    SoundDecoder decoder(reader, SoundDecoder::streamIndex(*reader, take().asset.audio[0].id), 48000, 2);
    LoudnessMeter meter(48000, 2);
    // The callback gets a count of frames, while the meter is given a count of samples: 1,024
    // stereo frames are 2,048 floats.
    decoder.run([&](const float* s, int64_t frames, double) { meter.add(s, static_cast<size_t>(frames) * 2); }, {},
                [] { return std::string("bench"); });
    // -999 in the report means the meter had no integrated value.
    integrated = meter.integrated().value_or(-999);
    // The ffmpeg side measures peaks too (peak=true), so the true peak is asked for here to keep
    // the work alike.
    benchmark::DoNotOptimize(meter.truePeakDBTP());
  }
  state.counters["integratedLUFS"] = integrated;
}
BENCHMARK(BM_LoudnessMeterTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FFmpegEbur128TenMinutes(benchmark::State& state) {
  double integrated = 0;
  for (auto _ : state) {
    // No "-v error" here, because the filter's summary is printed at ffmpeg's info level and would
    // be silenced.
    std::string err =
        runForErrors({"ffmpeg", "-nostdin", "-i", take().file.string(), "-af", "ebur128=peak=true", "-f", "null", "-"});
    // Progress lines also carry "I:", so the search starts from the last "Integrated loudness:"
    // heading. If that is absent, both searches give npos and the figure keeps its earlier value.
    size_t at = err.find("I:", err.rfind("Integrated loudness:"));
    if (at != std::string::npos) integrated = std::stod(err.substr(at + 2));
  }
  state.counters["integratedLUFS"] = integrated;
}
BENCHMARK(BM_FFmpegEbur128TenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Output megabytes a second: 10 minutes of stereo float at 48 kHz.
constexpr double outputBytes = 600.0 * 48000 * 2 * 4;

void BM_DecodeCacheTenMinutes(benchmark::State& state) {
  for (auto _ : state) {
    fs::path cache = take().folder / "Audio";
    // Each pass starts without the earlier output, so extract has to decode again.
    fs::remove_all(cache);
    benchmark::DoNotOptimize(AudioProcessor::extract(take().asset, take().asset.audio[0].id, cache));
  }
  // One pass puts out 230.4 MB, so three passes in two seconds would report 345.6. The rate
  // divides by wall time because of UseRealTime.
  state.counters["MBps"] =
      benchmark::Counter(outputBytes / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeCacheTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FFmpegRawFloatTenMinutes(benchmark::State& state) {
  // The raw file lands beside the cache folder and is overwritten each pass. The take's two
  // channels are kept, so its size matches outputBytes.
  for (auto _ : state)
    runForErrors({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", take().file.string(), "-vn", "-ar", "48000", "-f",
                  "f32le", (take().folder / "raw.f32").string()});
  state.counters["MBps"] =
      benchmark::Counter(outputBytes / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FFmpegRawFloatTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MatchTwoOneHourCurves(benchmark::State& state) {
  // The fixed seed gives the same curves on each run.
  std::mt19937 random(7);
  std::normal_distribution<float> noise;
  // 360,000 values for an hour is 100 a second. Two such curves have 719,999 possible overlaps,
  // more than 2^19 (524,288), hence the 2^20 below.
  std::vector<float> a(360000), b(360000);
  for (float& x : a) x = noise(random);
  for (float& x : b) x = noise(random);
  SoundSync::match(a, b);  // the plan for N = 2^20 is made once, outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(SoundSync::match(a, b));
}
BENCHMARK(BM_MatchTwoOneHourCurves)->Unit(benchmark::kMillisecond);

}  // namespace
