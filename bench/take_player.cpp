// The take viewer's player: the time from loading a 1080p H.264 take at 30 s
// to its first picture there, the player already made (as the viewer's is).
// "FirstPictureOnce" does it once in a process of its own, to set beside
// `ffmpeg -ss 30 -i <take> -frames:v 1 -f null -` run as a whole process too.
#include "app/kit/DesktopBus.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app/rooms/dailies/DailiesTakePlayer.hpp"
#include "core/model/MediaAsset.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace korvessan;
using namespace korvessan::bench;
namespace fs = std::filesystem;

// 40 s of moving 1080p test pattern at 24 fps, made once at a path the
// comparison can name: KORVESSAN_BENCH_TAKE, else under the temporary folder.
const fs::path& take() {
  static fs::path path = [] {
    const char* named = std::getenv("KORVESSAN_BENCH_TAKE");
    fs::path p = named ? fs::path(named) : fs::temp_directory_path() / "korvessan-bench-take" / "take1080.mov";
    fs::create_directories(p.parent_path());
    return testMovie(p, 40);
  }();
  return path;
}

DailiesTakePlayer& player() {
  static DailiesTakePlayer* made = new DailiesTakePlayer(QString(), DesktopBus::shared());
  return *made;
}

// Loads the take at 30 s and waits for the picture there; false if none came.
bool firstPicture(DailiesTakePlayer& p, const MediaAsset& asset) {
  p.load(&asset, 30, false);
  QElapsedTimer limit;
  limit.start();
  while (!p.surface()->take()) {
    if (limit.elapsed() > 60'000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

void FirstPictureAfterLoad(benchmark::State& state) {
  MediaAsset asset;
  asset.id = "take";
  asset.path = take().string();
  DailiesTakePlayer& p = player();
  for (auto _ : state) {
    state.PauseTiming();
    // A stop forgets the file, so every load opens it afresh.
    p.stop();
    (void)p.surface()->take();
    state.ResumeTiming();
    if (!firstPicture(p, asset)) state.SkipWithError("no picture came");
  }
}
BENCHMARK(FirstPictureAfterLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstPictureAfterLoad)->Name("FirstPictureOnce")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
