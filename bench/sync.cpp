// A sync pass over two one-hour takes with nothing cached (both sounds
// decoded into curves, the pair correlated, the group saved) against ffmpeg
// decoding the same two files to 8 kHz mono float, in the same run.

#include "core/store/ProjectStore.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "tools/sync/SyncPass.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

// A camera's sound (AAC in a movie) and a recorder's (AAC), the camera
// starting a minute into the recording; noise under a slow envelope.
struct Takes {
  fs::path folder;
  std::vector<fs::path> files;
  std::vector<MediaAsset> assets;
  std::unique_ptr<ProjectStore> store;

  // The order matters here: the camera file takes its sound from the recorder file, so the
  // recorder is encoded first, and both must exist before they are inspected.
  Takes() {
    folder = scratchFolder("sync");
    ::setenv("KORVESSAN_LOG_DIR", (folder / "logs").c_str(), 1);
    fs::path recorder = folder / "recorder.m4a", camera = folder / "camera.mov";
    // The fixed seed gives the same noise on every run, and eval=frame makes the volume follow t
    // instead of being worked out once. The envelope stays between 0.1 and 1.0, and the three
    // sines together repeat only every 100 s, longer than the 60 s offset between the takes.
    const std::string sound =
        "anoisesrc=color=pink:amplitude=0.4:seed=3:r=48000:d=3660,"
        "volume=eval=frame:volume='0.55+0.45*sin(2*PI*0.37*t)*sin(2*PI*1.13*t+1)*sin(2*PI*2.71*t+2)'";
    runForErrors({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", sound, "-t", "3600", "-ac", "2",
                  "-c:a", "aac", "-b:a", "192k", recorder.string()});
    // The -ss stands before the second -i, so it seeks in the recorder's sound and leaves the grey
    // picture alone. The recording lasts 3600 s, so 3540 s of sound lie under the 3600 s of
    // picture. Copying the stream spares a second lossy encode.
    runForErrors({"ffmpeg",
                  "-nostdin",
                  "-v",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  "color=c=gray:size=64x64:rate=1:duration=3600",
                  "-ss",
                  "60",
                  "-i",
                  recorder.string(),
                  "-map",
                  "0:v",
                  "-map",
                  "1:a",
                  "-c:v",
                  "libx264",
                  "-preset",
                  "ultrafast",
                  "-c:a",
                  "copy",
                  "-t",
                  "3600",
                  camera.string()});
    files = {recorder, camera};
    for (const fs::path& file : files) {
      MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
      // The stems give the ids "recorder" and "camera".
      asset.id = file.stem().string();
      assets.push_back(asset);
    }
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
  }
  ~Takes() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// Built on first use and shared by both benchmarks, so the slow encoding happens once and outside
// their timed loops. The folder goes when the static is destroyed at exit.
Takes& takes() {
  static Takes t;
  return t;
}

void BM_SyncPassTwoOneHourTakes(benchmark::State& state) {
  Takes& t = takes();
  fs::path cache = t.folder / "Sync";
  double groups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Emptied with the clock stopped, so each pass starts with no cached curves and the removal
    // isn't measured. The store is kept from pass to pass.
    fs::remove_all(cache);
    state.ResumeTiming();
    JSONValue result = SyncPass::run(*t.store, t.assets, cache);
    groups = static_cast<double>(result["syncGroups"].size());
  }
  state.counters["groups"] = groups;
}
// Wall time, to compare with the ffmpeg run, whose work is done in other processes and wouldn't
// show in this one's CPU time.
BENCHMARK(BM_SyncPassTwoOneHourTakes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FFmpegDecodeTwoOneHourTakes(benchmark::State& state) {
  Takes& t = takes();
  for (auto _ : state)
    for (const fs::path& file : t.files)
      runQuietly(
          {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-ac", "1", "-ar", "8000", "-f", "f32le", "-"});
}
BENCHMARK(BM_FFmpegDecodeTwoOneHourTakes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
