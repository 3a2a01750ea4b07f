// Shot detection on a minute of 720p made of five 12-second scenes (cuts at
// 12, 24, 36, 48 s), against ffmpeg's own scene detection on the same file
// in the same run: vsFFmpeg is the median of three ffmpeg runs over ours
// (above 1 means we are faster). BM_FullLook times the whole first pass
// over that take (shots, keyframes, sheet, sounds, screen text, rows) and
// reports it in seconds per minute of footage.

#include "BenchPrograms.hpp"
#include "core/Ids.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/index/FootageIndexer.hpp"
#include "media/index/ShotDetector.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

// The test movie, the film made for each full look and the index cache all live under this one
// folder.
const fs::path& folder() {
  static fs::path f = scratchFolder("footage-analysis");
  return f;
}

// ffmpeg makes the movie on the first call, and later calls return the same path. Callers ask for
// it outside their timed parts.
const fs::path& fiveScenes() {
  static fs::path file = [] {
    fs::path out = folder() / "five.mov";
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
    // Five inputs of 12 s, numbered 0 to 4 in this order, joined into 60 s of picture with cuts at
    // 12, 24, 36 and 48 s. The sine tone comes after them as input 5, hence "5:a". Another source
    // would change the concat labels and its n, the tone's number and length, and the truth table
    // in BM_ShotDetection. The gradient's colours and seed are fixed so its picture doesn't vary
    // between runs.
    for (const char* source : {"testsrc2", "smptehdbars", "rgbtestsrc", "testsrc", "gradients"})
      for (const std::string& a :
           {std::string("-f"), std::string("lavfi"), std::string("-i"),
            std::string(source) + "=size=1280x720:rate=25:duration=12" +
                (std::string(source) == "gradients" ? ":c0=0x3060c0:c1=0xe0a040:nb_colors=2:seed=1" : "")})
        args.push_back(a);
    for (const char* a :
         {"-f", "lavfi", "-i", "sine=f=220:d=60", "-filter_complex", "[0][1][2][3][4]concat=n=5:v=1:a=0[v]", "-map",
          "[v]", "-map", "5:a", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac"})
      args.push_back(a);
    args.push_back(out.string());
    runQuietly(args);
    return out;
  }();
  return file;
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Each run includes starting the ffmpeg process as well as decoding and scaling. Frames go to the
// null output, so no encoding or writing is counted.
double ffmpegSceneSeconds(const fs::path& file) {
  std::vector<double> runs;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    runQuietly({"ffmpeg", "-v", "error", "-i", file.string(), "-vf", "scale=512:-2,select='gt(scene,0.35)'", "-f",
                "null", "-"});
    runs.push_back(seconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(runs.begin(), runs.end());
  // The middle of three sorted times: 3.0, 0.9 and 1.2 s give 1.2, so one slow run doesn't move
  // the result. The index is tied to the count of three above.
  return runs[1];
}

void BM_ShotDetection(benchmark::State& state) {
  const MediaAsset take = MediaInspector::inspect(fiveScenes(), std::nullopt);
  ShotDetector::Result result;
  double ours = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    result = ShotDetector::detect(take);
    // Kept outside the loop because vsFFmpeg divides by it afterwards. With manual timing,
    // SetIterationTime is what gets reported, so it must be called on every turn.
    ours = seconds(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(ours);
  }
  const double truth[] = {12, 24, 36, 48};
  // For each true cut, takes the distance to the nearest found one, then keeps the largest. Found
  // cuts at 12.04, 24, 36 and 48 give 0.04, while missing the one at 36 gives 12. An extra cut
  // doesn't raise this figure and shows only in "cuts". With fewer than two ranges it stays
  // infinite.
  double worst = 0;
  for (double cut : truth) {
    double nearest = INFINITY;
    // Starts at 1 because the first range begins the take and is no cut.
    for (size_t i = 1; i < result.ranges.size(); ++i)
      nearest = std::min(nearest, std::fabs(result.ranges[i].first - cut));
    worst = std::max(worst, nearest);
  }
  std::string found;
  for (size_t i = 1; i < result.ranges.size(); ++i) found += std::to_string(result.ranges[i].first) + " ";
  state.SetLabel(found);
  // The empty case is split off because size() is unsigned and 0 - 1 would wrap to a huge count.
  state.counters["cuts"] = double(result.ranges.empty() ? 0 : result.ranges.size() - 1);
  state.counters["cutError"] = worst;
  state.counters["vsFFmpeg"] = ffmpegSceneSeconds(fiveScenes()) / ours;
}
BENCHMARK(BM_ShotDetection)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_FullLook(benchmark::State& state) {
  MediaAsset take = MediaInspector::inspect(fiveScenes(), std::nullopt);
  take.id = newID("asset");
  take.name = "Five";
  // A new name each time, so calling this function again in one process doesn't meet a film that
  // already exists.
  const fs::path film = folder() / ("Film-" + newID("f") + ".korvessan");
  auto store = ProjectStore::create(film, "Film");
  store->addAsset(take, true, std::nullopt, std::nullopt, store->revision(), newID("key"));
  FootageIndexer::Options options{folder() / "cache"};
  options.force = true;
  double took = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FootageIndexer::lookAt(take, *store, options);
    took = seconds(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(took);
  }
  // Scales to a minute of footage: for a 60 s take it is the time itself, and 15 s spent on a 30 s
  // take would give 30.
  state.counters["secondsPerMinute"] = took / (take.duration.seconds() / 60);
}
BENCHMARK(BM_FullLook)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
